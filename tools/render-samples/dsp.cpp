#include "dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tunelet::samples {

double peak_abs(std::span<const float> clip) {
  float peak = 0.0f;
  for (float s : clip) peak = std::max(peak, std::fabs(s));
  return peak;
}

double to_db(double amplitude) { return 20.0 * std::log10(amplitude); }

double from_db(double db) { return std::pow(10.0, db / 20.0); }

namespace {

// Raised-cosine fade over the last `fade_frames` samples, reaching exactly zero on the final one.
void fade_out_end(std::vector<float>& clip, std::size_t fade_frames) {
  const std::size_t n = std::min(fade_frames, clip.size());
  if (n == 0) return;
  const std::size_t start = clip.size() - n;
  for (std::size_t i = 0; i < n; ++i) {
    const double remaining = n == 1 ? 0.0 : static_cast<double>(n - 1 - i) / static_cast<double>(n - 1);
    const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * remaining);
    clip[start + i] = static_cast<float>(clip[start + i] * gain);
  }
}

}  // namespace

void trim_tail(std::vector<float>& clip, double floor_db, std::size_t fade_frames) {
  const double floor = peak_abs(clip) * from_db(floor_db);
  std::size_t last_audible = 0;
  bool any = false;
  for (std::size_t i = clip.size(); i-- > 0;) {
    if (std::fabs(clip[i]) >= floor && clip[i] != 0.0f) {
      last_audible = i;
      any = true;
      break;
    }
  }
  if (!any) {
    clip.clear();
    return;
  }
  clip.resize(std::min(clip.size(), last_audible + 1 + fade_frames));
  fade_out_end(clip, fade_frames);
}

void limit_length(std::vector<float>& clip, std::size_t max_frames, std::size_t fade_frames) {
  if (clip.size() <= max_frames) return;
  clip.resize(max_frames);
  fade_out_end(clip, fade_frames);
}

void apply_gain(std::span<float> clip, double gain_db) {
  const auto gain = static_cast<float>(from_db(gain_db));
  for (float& s : clip) s *= gain;
}

}  // namespace tunelet::samples
