/*
 * Loads the first channel of a clip, measures its peak and onset, and reads its pitch from a
 * spectrum. Pitch data flows one way: a segment is windowed, zero-padded and transformed once,
 * kept as decibels per bin, then queried by the two public readers through one shared helper. The
 * helper searches around a multiple of the expected frequency and expresses what it finds in
 * cents. A missing peak travels back as an empty optional, while an unreadable file or a segment
 * under two samples throws.
 */
#include "clip_analysis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace tunelet::sample_checks {

ClipFile read_clip(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, a null argument makes libsndfile describe the last failed open.
  if (!file) throw std::runtime_error("cannot open " + path.string() + ": " + sf_strerror(nullptr));
  ClipFile clip;
  clip.sample_rate = info.samplerate;
  clip.channels = info.channels;
  clip.format = info.format;
  // libsndfile counts frames here, and each frame holds one float per channel, so the buffer needs
  // frames times channels.
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
  // Closed before the length check so that a short read does not leak the handle.
  sf_close(file);
  if (got != info.frames) throw std::runtime_error("short read from " + path.string());
  clip.samples.resize(static_cast<std::size_t>(info.frames));
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    clip.samples[i] = interleaved[i * static_cast<std::size_t>(info.channels)];
  }
  return clip;
}

double peak_abs(std::span<const float> samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

// Half amplitude gives about -6.02 dB; zero amplitude gives minus infinity.
double to_db(double amplitude) { return 20.0 * std::log10(amplitude); }

std::size_t onset_index(std::span<const float> samples, double below_peak_db) {
  // The offset is negative for a level under the peak: -40 puts the threshold at a hundredth of
  // it. An all-zero clip has threshold 0, so its first sample already qualifies.
  const double threshold = peak_abs(samples) * std::pow(10.0, below_peak_db / 20.0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) >= threshold) return i;
  }
  return samples.size();
}

// Dividing by 12.0 keeps the fraction: key 60 is -0.75 octaves from A4, about 261.63 Hz.
double equal_tempered_hz(int midi_key) { return 440.0 * std::pow(2.0, (midi_key - 69) / 12.0); }

double cents_between(double hz, double reference_hz) { return 1200.0 * std::log2(hz / reference_hz); }

namespace {

// In-place iterative radix-2 transform; `data.size()` must be a power of two.
void fft(std::vector<std::complex<double>>& data) {
  const std::size_t n = data.size();
  // Reorders the input by bit-reversed index, which the in-place passes below rely on. j counts in
  // reverse: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j handles each pair once; a second swap would undo the first.
    if (i < j) std::swap(data[i], data[j]);
  }
  // Each pass joins neighbouring half-length transforms into blocks of len, so shorter blocks must
  // be finished first.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> even = data[start + k];
        const std::complex<double> odd = data[start + k + len / 2] * w;
        data[start + k] = even + odd;
        data[start + k + len / 2] = even - odd;
        w *= step;
      }
    }
  }
}

// At least four times zero padding keeps the parabola through three log-magnitude bins within a
// small fraction of a bin of the true peak of a Hann-windowed partial.
constexpr std::size_t kPadding = 4;

}  // namespace

Spectrum::Spectrum(std::span<const float> segment, int sample_rate) : sample_rate_(sample_rate) {
  // A single sample would make the window's denominator zero.
  if (segment.size() < 2) throw std::invalid_argument("segment too short for a spectrum");
  // Rounds up to the power of two that fft needs: 62400 samples ask for 249600 and get 262144.
  std::size_t size = 1;
  while (size < segment.size() * kPadding) size <<= 1;
  std::vector<std::complex<double>> data(size);
  const double denom = static_cast<double>(segment.size() - 1);
  for (std::size_t i = 0; i < segment.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / denom);
    data[i] = segment[i] * window;
  }
  fft(data);
  // Real input gives a mirrored upper half, so only the bins from zero to half the sample rate are
  // kept.
  db_.resize(size / 2 + 1);
  // The tiny addend turns an exact zero into -6000 dB rather than minus infinity, keeping the peak
  // arithmetic finite.
  for (std::size_t i = 0; i < db_.size(); ++i) db_[i] = 20.0 * std::log10(std::abs(data[i]) + 1e-300);
}

double Spectrum::bin_hz(double bin) const {
  // Twice the last index recovers the transform size. The bin may be fractional, as it is for
  // interpolated peaks.
  return bin * sample_rate_ / (2.0 * static_cast<double>(db_.size() - 1));
}

std::size_t Spectrum::bin_at_or_above(double hz) const {
  const double bin = std::ceil(hz / bin_hz(1.0));
  return static_cast<std::size_t>(std::clamp(bin, 0.0, static_cast<double>(db_.size() - 1)));
}

std::optional<Peak> Spectrum::peak_within(double lo_hz, double hi_hz) const {
  const std::size_t lo = bin_at_or_above(lo_hz);
  std::size_t hi = bin_at_or_above(hi_hz);
  // Rounding up can put hi just past hi_hz, so it steps back to stay inside the range.
  if (hi > lo && bin_hz(static_cast<double>(hi)) > hi_hz) --hi;
  // A peak needs a neighbour on both sides, hence at least three bins.
  if (hi <= lo + 1) return std::nullopt;
  const auto first = db_.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto best = std::max_element(first, db_.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
  const auto k = static_cast<std::size_t>(best - db_.begin());
  if (k == lo || k == hi) return std::nullopt;
  const double a = db_[k - 1];
  const double b = db_[k];
  const double c = db_[k + 1];
  const double curvature = a - 2.0 * b + c;
  // Vertex of the parabola through three bins, in bins from k. With a = -1, b = 0, c = -3 the
  // curvature is -4, the offset -0.25 and the refined level 0.125. A flat top keeps the bin
  // centre.
  const double offset = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
  return Peak{bin_hz(static_cast<double>(k) + offset), b - 0.25 * (a - c) * offset};
}

double Spectrum::max_db_within(double lo_hz, double hi_hz) const {
  const std::size_t lo = bin_at_or_above(lo_hz);
  // Keeps at least one bin in the range, so the maximum can always be dereferenced.
  const std::size_t hi = std::max(lo, bin_at_or_above(hi_hz));
  return *std::max_element(db_.begin() + static_cast<std::ptrdiff_t>(lo),
                           db_.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
}

double Spectrum::max_db() const { return *std::max_element(db_.begin(), db_.end()); }

namespace {

std::optional<PitchReading> reading_from(const Spectrum& spectrum, double expected_hz, int partial,
                                         double window_cents) {
  const double target = expected_hz * partial;
  // A ratio makes the window symmetric in cents: 50 cents is about 1.029, or 254.2 to 269.3 Hz
  // around middle C.
  const double spread = std::pow(2.0, window_cents / 1200.0);
  const std::optional<Peak> peak = spectrum.peak_within(target / spread, target * spread);
  if (!peak) return std::nullopt;
  const double top = spectrum.max_db();
  const double half = expected_hz / 2.0;
  return PitchReading{cents_between(peak->hz / partial, expected_hz), partial, peak->db - top,
                      spectrum.max_db_within(half / spread, half * spread) - top};
}

}  // namespace

std::optional<PitchReading> read_fundamental(const Spectrum& spectrum, double expected_hz, double window_cents) {
  return reading_from(spectrum, expected_hz, 1, window_cents);
}

std::optional<PitchReading> read_dominant_partial(const Spectrum& spectrum, double expected_hz, double window_cents,
                                                  int partials) {
  std::optional<PitchReading> best;
  for (int k = 1; k <= partials; ++k) {
    const std::optional<PitchReading> reading = reading_from(spectrum, expected_hz, k, window_cents);
    // The strict comparison lets the lower partial win a tie.
    if (reading && (!best || reading->level_db > best->level_db)) best = reading;
  }
  return best;
}

}  // namespace tunelet::sample_checks
