#include "dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

double limit_peaks(std::span<float> clip, double ceiling, std::size_t lookahead_frames,
                   std::size_t release_frames) {
  const std::size_t ahead = std::max<std::size_t>(1, lookahead_frames);
  // The gain each sample needs on its own, after `ahead` samples of the silence before the clip:
  // a note may strike in its very first samples, and the gain must already be down by then.
  const std::size_t n = ahead + clip.size();
  std::vector<double> gain(n, 1.0);
  bool any = false;
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const double level = std::fabs(clip[i]);
    if (level > ceiling) {
      gain[ahead + i] = ceiling / level;
      any = true;
    }
  }
  if (!any) return 0.0;

  // Hold: the smallest need within the next `ahead` samples (a sliding minimum, kept as a queue
  // of candidates with rising needs), then a release that lets the gain climb back only slowly.
  const double recover = std::exp(-1.0 / static_cast<double>(std::max<std::size_t>(1, release_frames)));
  std::vector<double> held(n);
  std::vector<std::size_t> queue(n);
  std::size_t head = 0;
  std::size_t tail = 0;
  std::size_t next = 0;
  double released = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    for (; next < std::min(n, i + ahead); ++next) {
      while (tail > head && gain[queue[tail - 1]] >= gain[next]) --tail;
      queue[tail++] = next;
    }
    while (queue[head] < i) ++head;
    released = std::min(gain[queue[head]], 1.0 - (1.0 - released) * recover);
    held[i] = released;
  }

  // Smoothing over the look-ahead turns the hold's steps into ramps. Each held value already
  // covers the `ahead` samples after it, so the average at any sample stays within its need.
  double sum = 0.0;
  double deepest = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += held[i] - (i >= ahead ? held[i - ahead] : 1.0);
    if (i < ahead) continue;
    const double g = std::min(1.0, sum / static_cast<double>(ahead) + 1.0);
    deepest = std::min(deepest, g);
    clip[i - ahead] = static_cast<float>(clip[i - ahead] * g);
  }
  return -to_db(deepest);
}

}  // namespace tunelet::samples
