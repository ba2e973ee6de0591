#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dsp.h"

namespace tunelet::samples {

namespace {

struct MeterDeleter {
  void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

constexpr double kWindowSeconds = 0.4;
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

Meter make_meter(int sample_rate, int mode) {
  Meter meter(ebur128_init(1, static_cast<unsigned long>(sample_rate), mode));
  if (!meter) throw std::runtime_error("cannot create a loudness meter");
  return meter;
}

void add(ebur128_state* meter, const float* frames, std::size_t count) {
  if (ebur128_add_frames_float(meter, frames, count) != EBUR128_SUCCESS) {
    throw std::runtime_error("loudness meter rejected the clip");
  }
}

}  // namespace

double max_momentary_loudness(std::span<const float> mono, int sample_rate) {
  // The meter's window starts out holding silence, so the first readings see the clip's head
  // as the player starts it; the silence fed after the clip lets the window slide off its end.
  Meter meter = make_meter(sample_rate, EBUR128_MODE_M);
  const auto step =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(kMomentaryStepSeconds * sample_rate)));
  const auto window = static_cast<std::size_t>(std::ceil(kWindowSeconds * sample_rate));
  const std::vector<float> silence(step, 0.0f);
  double loudest = kMinusInfinity;
  for (std::size_t at = 0; at < mono.size() + window; at += step) {
    const std::size_t from_clip = at < mono.size() ? std::min(step, mono.size() - at) : 0;
    add(meter.get(), from_clip > 0 ? mono.data() + at : silence.data(), from_clip > 0 ? from_clip : step);
    double lufs = kMinusInfinity;
    if (ebur128_loudness_momentary(meter.get(), &lufs) != EBUR128_SUCCESS) {
      throw std::runtime_error("loudness meter gave no reading");
    }
    if (std::isfinite(lufs)) loudest = std::max(loudest, lufs);
  }
  return loudest;
}

double true_peak_dbfs(std::span<const float> mono, int sample_rate) {
  Meter meter = make_meter(sample_rate, EBUR128_MODE_TRUE_PEAK);
  add(meter.get(), mono.data(), mono.size());
  double peak = 0.0;
  if (ebur128_true_peak(meter.get(), 0, &peak) != EBUR128_SUCCESS) {
    throw std::runtime_error("loudness meter gave no peak");
  }
  // The oversampled estimate can fall a hair short of a sample it passes through.
  peak = std::max(peak, peak_abs(mono));
  return peak > 0.0 ? to_db(peak) : kMinusInfinity;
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
