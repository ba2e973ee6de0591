// A settings change as the settings file makes it: SetInt, then Flush until the writer thread has put it on disk
// (the lock beside the file taken, the file read again and this run's changes put over it, then atomically:
// temporary file, write, fsync, rename, fsync of the folder), against the same atomic write with no lock and no
// read, and against a plain fopen + fwrite + fclose of the same bytes in the same folder. And what the frame that
// changes a setting pays: SetInt alone, which only hands the values to the writer thread (it must stay far under 2
// ms, an eighth of a frame at 60 Hz).
//
// The folder is made in the working directory (a build tree lies on a real disk; /tmp may be memory), or in
// --dir=DIR. The files hold a handful of settings, as the app's do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "platform/settings_file.hpp"

namespace {

namespace fs = std::filesystem;
using Quillmark::Platform::SettingsFile;

fs::path gFolder;

// What the app keeps: a few small integers.
const std::map<std::string, int> kValues = {
    {"instrumentSelected", 3}, {"gameMode", 0}, {"volume", 80}, {"consentAsked", 1}, {"launches", 12}};

// The store as the app has it after a few runs: the values already on disk.
void Fill(SettingsFile& file) {
  for (const auto& [key, value] : kValues) file.SetInt(key, value);
  file.Flush();
}

void BM_SettingsFileSetIntFlush(benchmark::State& state) {
  const fs::path path = gFolder / "atomic" / "settings";
  fs::create_directories(path.parent_path());
  SettingsFile file(path);
  Fill(file);
  int launches = 0;
  for (auto _ : state) {
    file.SetInt("launches", ++launches);  // the same length each time: the same bytes as the plain write
    file.Flush();
  }
  const auto written = SettingsFile::Read(path);
  if (!written.clean() || written.values.at("launches") != launches)
    state.SkipWithError("the last change is not in the file");
}

void BM_PlainFopenFwriteFclose(benchmark::State& state) {
  const fs::path path = gFolder / "plain" / "settings";
  fs::create_directories(path.parent_path());
  std::map<std::string, int> values = kValues;
  int launches = 0;
  for (auto _ : state) {
    values["launches"] = ++launches;
    const std::string text = SettingsFile::Format(values);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return state.SkipWithError("cannot open the plain file");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

// The atomic write alone, as the settings file made it before it took a lock and read the file again: temporary
// file, write, fsync, rename, fsync of the folder.
void BM_PlainAtomicWrite(benchmark::State& state) {
  const fs::path path = gFolder / "plain-atomic" / "settings";
  fs::create_directories(path.parent_path());
  std::map<std::string, int> values = kValues;
  const std::string temp = path.string() + ".tmp";
  int launches = 0;
  for (auto _ : state) {
    values["launches"] = ++launches;
    const std::string text = SettingsFile::Format(values);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return state.SkipWithError("cannot open the temporary file");
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) return state.SkipWithError("cannot write");
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
}

// The main thread's part alone; the writer thread keeps writing behind it, as in the app. The worst single call of
// the last repetition is reported beside the mean.
void BM_SettingsFileSetIntOnly(benchmark::State& state) {
  const fs::path path = gFolder / "setint" / "settings";
  fs::create_directories(path.parent_path());
  SettingsFile file(path);
  Fill(file);
  int launches = 0;
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    file.SetInt("launches", ++launches);
    worst = std::max(worst,
                     std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  file.Flush();  // after the timed loop
  state.counters["worst_us"] = worst;
}

// What the privacy panel's opening pays on the main thread to show what another copy may have stored.
void BM_SettingsFileReload(benchmark::State& state) {
  const fs::path path = gFolder / "reload" / "settings";
  fs::create_directories(path.parent_path());
  SettingsFile file(path);
  Fill(file);
  for (auto _ : state) file.Reload();
}

const char* FolderKind(const fs::path& folder) {
  struct statfs fsInfo {};
  if (::statfs(folder.c_str(), &fsInfo) != 0) return "unknown file system";
  constexpr long kTmpfs = 0x01021994;
  return fsInfo.f_type == kTmpfs ? "tmpfs: fsync does not reach a disk here, use --dir" : "not tmpfs";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path parent = fs::current_path();
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dir=", 6) == 0)
      parent = argv[i] + 6;
    else
      args.push_back(argv[i]);
  }
  std::string pattern = (parent / "tunelet_settings_bench_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "settings_bench: cannot make a folder in %s: %s\n", parent.c_str(), std::strerror(errno));
    return 2;
  }
  gFolder = pattern;
  std::printf("folder: %s (%s); file: %zu bytes\n", gFolder.c_str(), FolderKind(gFolder),
              SettingsFile::Format(kValues).size());

  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> benches[] = {{"SettingsFile SetInt+Flush", BM_SettingsFileSetIntFlush},
                                                {"plain atomic write", BM_PlainAtomicWrite},
                                                {"fopen+fwrite+fclose", BM_PlainFopenFwriteFclose},
                                                {"SettingsFile SetInt alone", BM_SettingsFileSetIntOnly},
                                                {"SettingsFile Reload", BM_SettingsFileReload}};
  for (const auto& [name, fn] : benches)
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  tunelet_bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double atomic = reporter.MedianNs("SettingsFile SetInt+Flush") / 1e3;
  const double atomicPlain = reporter.MedianNs("plain atomic write") / 1e3;
  const double plain = reporter.MedianNs("fopen+fwrite+fclose") / 1e3;
  const double setInt = reporter.MedianNs("SettingsFile SetInt alone") / 1e3;
  std::printf(
      "\nMedians: locked, merged, atomic write (SetInt+Flush) %.1f us; the plain atomic write %.1f us: "
      "%.2fx; fopen+fwrite+fclose %.1f us: %.1fx\n",
      atomic, atomicPlain, atomic / atomicPlain, plain, atomic / plain);
  std::printf("SetInt alone on the main thread: %.3f us median (limit 2000 us: %.0fx under)\n", setInt,
              2000 / setInt);
  std::printf("Reload on the main thread (a panel opening): %.1f us median\n",
              reporter.MedianNs("SettingsFile Reload") / 1e3);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  return 0;
}
