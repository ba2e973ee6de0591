// Shared by the benches: instrument-like test clips written as real WAV files (so both our loader and the peer's
// read the same bytes), a scratch directory, a reporter that keeps each benchmark's median for a summary, and
// for the benches that run each case as its own process: children, their printed figures, percentiles, this
// process's CPU and memory, a virtual X server and a private sound server.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tunelet_bench {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A decaying harmonic tone, 16-bit PCM WAV at 48 kHz: `seconds` long, 1 or 2 channels, peak about -6 dBFS.
void WriteToneWav(const std::filesystem::path& file, double hz, double seconds, int channels);

// Prints the usual console table and remembers, per benchmark ("name" or "name/arg"), the median of the
// repetitions' adjusted real time in nanoseconds, and their minimum when the benchmark computes a "min" statistic
// (AddMin).
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  double MedianNs(const std::string& name) const;  // NaN when missing
  double MinNs(const std::string& name) const;     // NaN when missing

 private:
  std::map<std::string, double> medians_, mins_;
};
// Adds the "min" statistic MinNs reads: the least disturbed of the repetitions.
void AddMin(benchmark::internal::Benchmark* b);

// The nearest-rank percentile, p in (0, 1]; NaN for no values.
double Percentile(std::vector<double> values, double p);
// CPU seconds this process used so far (user and system, every thread), and its resident set in KiB.
double CpuSeconds();
long ResidentKb();

struct ChildOutput {
  std::string text;      // what it printed on stdout
  double startedMs = 0;  // steady clock, when it was forked
};
// Runs this program again once per argument list (argv[1] on), all at once (a list whose first word is an
// absolute path runs that program instead, with the rest); Collect waits for them and returns
// what each printed. The children must print little (a few lines), as their pipes are read one after the other.
struct Children {
  std::vector<ChildOutput> out;
  std::vector<std::pair<pid_t, int>> running;  // process, read end of its stdout
};
Children StartChildren(const std::vector<std::vector<std::string>>& children);
std::vector<ChildOutput> Collect(Children& children);
inline std::vector<ChildOutput> RunChildren(const std::vector<std::vector<std::string>>& children) {
  Children c = StartChildren(children);
  return Collect(c);
}
// The `index`th number after "key " in `text`, NaN when missing.
double Field(const std::string& text, const std::string& key, int index = 0);

// Starts Xvfb on a free display with a screen of WxHxDEPTH and points DISPLAY at it; its process id, or -1.
pid_t StartXvfb(const char* screen = "1600x1000x24");
// Runs the private null-sink sound server script and exports what it prints; the server's directory (for
// `script --stop DIR`), empty when none started.
std::string StartPulse(const char* script);

}  // namespace tunelet_bench
