// Reading rendered clips back and measuring what a listener would notice: pitch, level, tail.
#pragma once

#include <complex>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tunelet::sample_checks {

struct ClipFile {
  int sample_rate = 0;
  int channels = 0;
  int format = 0;              // libsndfile's SF_FORMAT_* bits
  std::vector<float> samples;  // first channel, full scale = 1.0
};

// Throws std::runtime_error when the file cannot be opened or read.
ClipFile read_clip(const std::filesystem::path& path);

double peak_abs(std::span<const float> samples);
double to_db(double amplitude);

// Index of the first sample within `below_peak_db` of the clip's peak, i.e. where it starts to sound.
std::size_t onset_index(std::span<const float> samples, double below_peak_db);

double equal_tempered_hz(int midi_key);  // A4 = 440 Hz
double cents_between(double hz, double reference_hz);

struct Peak {
  double hz;
  double db;  // relative to an arbitrary but common reference within one spectrum
};

// Magnitude spectrum of a Hann-windowed, heavily zero-padded segment, so that peaks can be read
// to a small fraction of a cent.
class Spectrum {
 public:
  Spectrum(std::span<const float> segment, int sample_rate);

  // The strongest spectral peak with lo_hz <= f <= hi_hz, refined between bins. Empty when the
  // largest magnitude there is at an edge of the range, i.e. the true peak lies outside it.
  std::optional<Peak> peak_within(double lo_hz, double hi_hz) const;
  // Strongest magnitude anywhere between the two frequencies, edges included.
  double max_db_within(double lo_hz, double hi_hz) const;
  double max_db() const;

 private:
  std::size_t bin_at_or_above(double hz) const;
  double bin_hz(double bin) const;

  int sample_rate_;
  std::vector<double> db_;
};

struct PitchReading {
  double cents;            // deviation of the pitch the reading implies from the expected one
  int partial;             // which multiple of the fundamental it was read from (1 = fundamental)
  double level_db;         // level of that partial relative to the strongest peak of the spectrum
  double octave_below_db;  // level around half the expected fundamental, same scale
};

// Reads the pitch from the fundamental itself: the strongest peak within `window_cents` of the
// expected fundamental.
std::optional<PitchReading> read_fundamental(const Spectrum& spectrum, double expected_hz, double window_cents);

// Reads the pitch from the strongest of the first `partials` harmonics, for instruments whose
// fundamental is weak or detuned against the partials that make their perceived pitch.
std::optional<PitchReading> read_dominant_partial(const Spectrum& spectrum, double expected_hz, double window_cents,
                                                  int partials);

}  // namespace tunelet::sample_checks
