// Shared by the benches: instrument-like test clips written as real WAV files (so both our loader and the peer's
// read the same bytes), a scratch directory, and a reporter that keeps each benchmark's median for a summary.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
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
// repetitions' adjusted real time in nanoseconds.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  double MedianNs(const std::string& name) const;  // NaN when missing

 private:
  std::map<std::string, double> medians_;
};

}  // namespace tunelet_bench
