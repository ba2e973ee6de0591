#include "bench_support.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace tunelet_bench {

ScratchDir::ScratchDir()
    : path_(std::filesystem::temp_directory_path() / ("tunelet_bench_" + std::to_string(::getpid()))) {
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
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
    if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
    const double ns = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                      benchmark::GetTimeUnitMultiplier(run.time_unit);
    const auto& n = run.run_name;
    medians_[n.function_name + (n.args.empty() ? "" : "/" + n.args)] = ns;
  }
}

double MedianReporter::MedianNs(const std::string& name) const {
  const auto it = medians_.find(name);
  return it == medians_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

}  // namespace tunelet_bench
