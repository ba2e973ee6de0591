// What --audio-out costs a long headless run: each run is its own process (the CLI in it, as the program runs
// it), a script of one long wait, with and without the WAV, at 1 and at 10 minutes of sound. Each child prints
// its peak resident memory, its resident memory when the scene is built and before any frame, and the wall time;
// the table shows the memory the WAV adds, which should not grow with the length of the run.
//
//   tunelet_bench_audio_out [--minutes=N]   (the long run, default 10)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "cli/app_main.hpp"

namespace {

namespace fs = std::filesystem;

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// One run: `wav` empty for none. Prints "peak_kb", "seconds" and "wav_bytes".
int Child(const std::string& script, const std::string& wav) {
  std::vector<std::string> args = {"--headless", "--assets", TUNELET_BENCH_ASSETS, "--script", script};
  if (!wav.empty()) args.insert(args.end(), {"--audio-out", wav});
  std::ostringstream out, err;
  const auto start = std::chrono::steady_clock::now();
  const int code = Quillmark::Tunelet::Cli::RunTunelet(args, out, err);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ec;
  const auto bytes = wav.empty() ? 0 : static_cast<long long>(fs::file_size(wav, ec));
  std::printf("code %d\npeak_kb %ld\nseconds %.2f\nwav_bytes %lld\n", code, PeakKb(), seconds, bytes);
  if (code != 0) std::fprintf(stderr, "%s", err.str().c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return Child(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2], "");
  int minutes = 10;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--minutes=", 0) == 0) minutes = std::atoi(argv[i] + 10);

  tunelet_bench::ScratchDir dir;
  std::printf("--audio-out, one process a run, peak resident memory (KiB)\n");
  std::printf("%-10s %14s %14s %12s %10s %10s\n", "sound", "without WAV", "with WAV", "WAV adds", "s without",
              "s with");
  for (const int m : {1, minutes}) {
    const std::string script = (dir / ("wait" + std::to_string(m) + ".txt")).string();
    std::ofstream(script) << "wait " << m * 60 << "\n";
    const std::string wav = (dir / "run.wav").string();
    // One after the other, so neither slows the other's clock.
    const auto without = tunelet_bench::RunChildren({{"--child", script}});
    const auto with = tunelet_bench::RunChildren({{"--child", script, wav}});
    const double a = tunelet_bench::Field(without[0].text, "peak_kb");
    const double b = tunelet_bench::Field(with[0].text, "peak_kb");
    if (tunelet_bench::Field(without[0].text, "code") != 0 || tunelet_bench::Field(with[0].text, "code") != 0) {
      std::printf("a run failed:\n%s%s", without[0].text.c_str(), with[0].text.c_str());
      return 1;
    }
    std::printf("%-10s %14.0f %14.0f %12.0f %10.2f %10.2f   (WAV %.0f MB)\n", (std::to_string(m) + " min").c_str(),
                a, b, b - a, tunelet_bench::Field(without[0].text, "seconds"),
                tunelet_bench::Field(with[0].text, "seconds"),
                tunelet_bench::Field(with[0].text, "wav_bytes") / 1e6);
    std::error_code ec;
    fs::remove(wav, ec);
  }
  // What keeping the mix as floats until the end needs, before any growth of its vector.
  std::printf("the whole mix kept as floats would be %.0f MB for %d min\n", minutes * 60.0 * 48000 * 2 * 4 / 1e6,
              minutes);
  return 0;
}
