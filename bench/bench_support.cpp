/*
 * Gives the benches their test tones, their benchmark figures and the means to run cases as
 * separate processes. StartChildren forks every child with its stdout on a pipe; Collect then
 * drains the pipes in order and reaps the processes, and Field picks numbers out of the returned
 * text by key. MedianReporter fills its maps while benchmarks report, so its lookups mean
 * something only after the run. StartXvfb and StartPulse change this process's environment, so
 * they must come before the children that need those servers.
 */
#include "bench_support.hpp"

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "xvfb.hpp"

namespace tunelet_bench {

ScratchDir::ScratchDir()
    : path_(std::filesystem::temp_directory_path() / ("tunelet_bench_" + std::to_string(::getpid()))) {
  // The path depends only on the process id, so two of these alive in one process would share a
  // directory, and the first destroyed would remove it for both.
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteToneWav(const std::filesystem::path& file, double hz, double seconds, int channels) {
  constexpr int kRate = 48000;
  const auto frames = static_cast<sf_count_t>(seconds * kRate);
  std::vector<short> pcm(static_cast<std::size_t>(frames * channels));
  for (sf_count_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    // The weights 1/h² sum to about 1.49 over six harmonics, so after the 0.4 below the value
    // stays under 0.6 and always fits a short.
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / (h * h);
    v *= 0.4 * std::exp(-1.5 * t);
    for (int c = 0; c < channels; ++c)
      pcm[static_cast<std::size_t>(i * channels + c)] =
          static_cast<short>(std::lround(v * (c ? 0.9 : 1.0) * 32767));
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) throw std::runtime_error("cannot write " + file.string());
  sf_writef_short(sf, pcm.data(), frames);
  sf_close(sf);
}

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregates exist only when a benchmark runs with repetitions; without them the maps stay
    // empty and the lookups return NaN.
    if (run.run_type != Run::RT_Aggregate || (run.aggregate_name != "median" && run.aggregate_name != "min"))
      continue;
    // The multiplier is units per second, so 2.5 us becomes 2.5 * 1e9 / 1e6 = 2500 ns.
    const double ns = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                      benchmark::GetTimeUnitMultiplier(run.time_unit);
    const auto& n = run.run_name;
    (run.aggregate_name == "min" ? mins_ : medians_)[n.function_name + (n.args.empty() ? "" : "/" + n.args)] = ns;
  }
}

double MedianReporter::MedianNs(const std::string& name) const {
  const auto it = medians_.find(name);
  return it == medians_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

double MedianReporter::MinNs(const std::string& name) const {
  const auto it = mins_.find(name);
  return it == mins_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

void AddMin(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(v.begin(), v.end());
  // For 20 values, p = 0.5 gives rank 10, index 9, and p = 0.99 gives ceil(19.8) = 20, index 19,
  // the largest.
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1);
  return v[i];
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

Children StartChildren(const std::vector<std::vector<std::string>>& children) {
  Children started;
  std::vector<ChildOutput>& out = started.out;
  out.resize(children.size());
  auto& running = started.running;
  for (size_t c = 0; c < children.size(); ++c) {
    int fds[2];
    // Children not started keep an empty text, in which Field finds no key and gives NaN.
    if (pipe(fds) != 0) break;
    // Taken before the fork, so a steady clock time printed by the child, less this, includes
    // process start-up.
    out[c].startedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      const bool other = !children[c].empty() && children[c][0].rfind('/', 0) == 0;
      // Either way argv[0] is filled, so a plain list starts at the child's argv[1].
      std::vector<char*> argv{const_cast<char*>(other ? children[c][0].c_str() : "bench-child")};
      for (size_t a = other ? 1 : 0; a < children[c].size(); ++a)
        argv.push_back(const_cast<char*>(children[c][a].c_str()));
      argv.push_back(nullptr);
      execv(other ? children[c][0].c_str() : "/proc/self/exe", argv.data());
      // Leaves without flushing stdio buffers copied from the parent, which would print their
      // contents twice.
      _exit(127);
    }
    // While the parent held this write end, Collect's read would never see end of file.
    close(fds[1]);
    running.emplace_back(pid, fds[0]);
  }
  return started;
}

std::vector<ChildOutput> Collect(Children& children) {
  std::vector<ChildOutput>& out = children.out;
  const auto& running = children.running;
  for (size_t c = 0; c < running.size(); ++c) {
    char buf[512];
    ssize_t n;
    while ((n = read(running[c].second, buf, sizeof buf)) > 0) out[c].text.append(buf, static_cast<size_t>(n));
    close(running[c].second);
    waitpid(running[c].first, nullptr, 0);
  }
  // The output is moved out next, so a Children can be collected once.
  children.running.clear();
  return std::move(out);
}

double Field(const std::string& text, const std::string& key, int index) {
  const size_t at = text.find(key + " ");
  if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  const char* p = text.c_str() + at + key.size() + 1;
  char* end = nullptr;
  double v = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i <= index; ++i, p = end) v = std::strtod(p, &end);
  return v;
}

pid_t StartXvfb(const char* screen) {
  Quillmark::Tunelet::Testing::Child server;
  const int display = Quillmark::Tunelet::Testing::StartXvfb(server, screen);
  if (display < 0) return -1;
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  return std::exchange(server.pid, -1);  // the caller stops it
}

std::string StartPulse(const char* script) {
  FILE* p = popen(script, "r");
  if (!p) return "";
  std::string dir;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    const std::string s(line);
    if (s.rfind("export ", 0) != 0) continue;
    const size_t eq = s.find('=');
    // For "export A=bc" eq is 8 and the last character is at 10, giving key "A" and a value of 10
    // - 8 = 2 characters, "bc", without the line ending.
    const std::string key = s.substr(7, eq - 7), value = s.substr(eq + 1, s.find_last_not_of("\r\n") - eq);
    setenv(key.c_str(), value.c_str(), 1);
    if (key == "TUNELET_PULSE_DIR") dir = value;
  }
  pclose(p);
  return dir;
}

}  // namespace tunelet_bench
