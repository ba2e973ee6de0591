#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tunelet::samples {

namespace {

struct MeterDeleter {
  void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

// The gated measure is built from 400 ms blocks.
constexpr double kBlockSeconds = 0.4;

}  // namespace

double clip_loudness(std::span<const float> mono, int sample_rate) {
  Meter meter(ebur128_init(1, static_cast<unsigned long>(sample_rate), EBUR128_MODE_I));
  if (!meter) throw std::runtime_error("cannot create a loudness meter");

  // A clip shorter than one block has no gated loudness at all. For those (an interface tick, a
  // very short percussive note) we measure the block that holds the whole clip followed by
  // silence, which is the clip's largest momentary loudness: the energy a listener gets from it,
  // spread over the window the gated measure uses for everything else.
  const auto block = static_cast<std::size_t>(std::ceil(kBlockSeconds * sample_rate));
  std::vector<float> padded;
  std::span<const float> measured = mono;
  if (mono.size() < block) {
    padded.assign(mono.begin(), mono.end());
    padded.resize(block, 0.0f);
    measured = padded;
  }
  if (ebur128_add_frames_float(meter.get(), measured.data(), measured.size()) != EBUR128_SUCCESS) {
    throw std::runtime_error("loudness meter rejected the clip");
  }
  double lufs = -std::numeric_limits<double>::infinity();
  if (ebur128_loudness_global(meter.get(), &lufs) != EBUR128_SUCCESS) {
    throw std::runtime_error("loudness meter gave no reading");
  }
  return std::isfinite(lufs) ? lufs : -std::numeric_limits<double>::infinity();
}

double common_target(std::span<const ClipLevel> clips, double preferred_lufs, double peak_ceiling_dbfs) {
  double target = preferred_lufs;
  for (const ClipLevel& c : clips) {
    // At loudness L this clip peaks at peak + (L - loudness); keep that under the ceiling.
    target = std::min(target, c.loudness_lufs + (peak_ceiling_dbfs - c.peak_dbfs));
  }
  return target;
}

}  // namespace tunelet::samples
