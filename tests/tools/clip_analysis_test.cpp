// The pitch reader is only worth trusting if it reads known tones right, including the awkward
// ones the soundfont produces: weak fundamentals, decaying notes, partials out of line.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "clip_analysis.h"

namespace tunelet::sample_checks {
namespace {

constexpr int kRate = 48000;
constexpr int kMiddleC = 60;

// One sine component of a test tone: {1, -11, -6} is the fundamental, 11 cents flat and at about
// half amplitude.
struct Partial {
  double multiple;  // of the played fundamental
  double cents;     // its own detuning from that multiple
  double level_db;
};

// Sums the partials into 1.3 seconds of samples under one shared exponential decay, so their
// levels relative to each other stay fixed over time.
std::vector<float> tone(double fundamental_hz, const std::vector<Partial>& partials, double decay_per_second) {
  std::vector<float> out(static_cast<std::size_t>(1.3 * kRate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (const Partial& p : partials) {
      const double hz = fundamental_hz * p.multiple * std::pow(2.0, p.cents / 1200.0);
      // Using the multiple as the phase in radians keeps the partials from all starting at a zero
      // crossing together.
      v += std::pow(10.0, p.level_db / 20.0) * std::sin(2.0 * std::numbers::pi * hz * t + p.multiple);
    }
    out[i] = static_cast<float>(0.3 * v * std::exp(-decay_per_second * t));
  }
  return out;
}

// One synthetic tone and the reading it must give. The expected cents are measured against middle
// C, so they include any detuning of the partial that is read.
struct ReadingCase {
  const char* name;
  double played_cents;  // of the whole tone, against middle C
  std::vector<Partial> partials;
  double decay_per_second;
  bool from_dominant_partial;
  double expected_cents;
  int expected_partial;
};

class PitchReaderReads : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(PitchReaderReads, KnownTones) {
  const ReadingCase& c = GetParam();
  const double expected_hz = equal_tempered_hz(kMiddleC);
  // Only the played tone is shifted; the reader is still told to expect exact middle C, so the
  // shift must come back as cents.
  const std::vector<float> signal =
      tone(expected_hz * std::pow(2.0, c.played_cents / 1200.0), c.partials, c.decay_per_second);
  const Spectrum spectrum(signal, kRate);
  const std::optional<PitchReading> reading = c.from_dominant_partial
                                                  ? read_dominant_partial(spectrum, expected_hz, 50.0, 8)
                                                  : read_fundamental(spectrum, expected_hz, 50.0);
  ASSERT_TRUE(reading);
  // At middle C 0.2 cents is about 0.03 Hz, while a bin is about 0.18 Hz wide, so this holds only
  // if interpolation between bins works.
  EXPECT_NEAR(reading->cents, c.expected_cents, 0.2);
  EXPECT_EQ(reading->partial, c.expected_partial);
}

// The two flat_fundamental cases use the same tone: read directly it is 11 cents flat, read from
// its strongest partial it is in tune. In weak_fundamental the second partial is 20 dB stronger,
// yet the direct reader must stay on partial 1.
INSTANTIATE_TEST_SUITE_P(
    Tones, PitchReaderReads,
    ::testing::Values(
        ReadingCase{"pure_in_tune", 0.0, {{1, 0, 0}}, 0.0, false, 0.0, 1},
        ReadingCase{"pure_sharp", 7.0, {{1, 0, 0}}, 0.0, false, 7.0, 1},
        ReadingCase{"pure_flat", -9.5, {{1, 0, 0}}, 0.0, false, -9.5, 1},
        ReadingCase{"weak_fundamental", 4.0, {{1, 0, -20}, {2, 0, 0}, {3, 0, -3}}, 0.0, false, 4.0, 1},
        ReadingCase{"fast_decay", 3.0, {{1, 0, 0}, {2, 0, -6}}, 4.0, false, 3.0, 1},
        ReadingCase{
            "flat_fundamental_read_directly", 0.0, {{1, -11, -6}, {2, 0, 0}, {3, 0, -4}}, 0.0, false, -11.0, 1},
        ReadingCase{
            "flat_fundamental_read_from_partials", 0.0, {{1, -11, -6}, {2, 0, 0}, {3, 0, -4}}, 0.0, true, 0.0, 2},
        ReadingCase{"sharp_tone_read_from_partials", 6.0, {{1, 0, -3}, {2, 0, -9}, {4, 0, 0}}, 1.0, true, 6.0, 4}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

// The tone has no component near half the expected frequency, so what is measured there is window
// leakage and must lie more than 60 dB under the fundamental.
TEST(PitchReader, ShowsNothingAnOctaveBelowAnInTuneNote) {
  const double expected_hz = equal_tempered_hz(kMiddleC);
  const Spectrum spectrum(tone(expected_hz, {{1, 0, 0}, {2, 0, -4}, {3, 0, -8}}, 0.0), kRate);
  const std::optional<PitchReading> reading = read_fundamental(spectrum, expected_hz, 50.0);
  ASSERT_TRUE(reading);
  EXPECT_LT(reading->octave_below_db, reading->level_db - 60.0);
}

TEST(PitchReader, FindsNothingWhenTheNoteIsASemitoneOff) {
  const double expected_hz = equal_tempered_hz(kMiddleC);
  const Spectrum spectrum(tone(equal_tempered_hz(kMiddleC + 1), {{1, 0, 0}, {2, 0, -3}, {3, 0, -6}}, 0.0), kRate);
  // The played note is 100 cents up, outside the 50-cent window, so the largest magnitude falls on
  // the window's edge and no peak is reported.
  EXPECT_FALSE(read_fundamental(spectrum, expected_hz, 50.0));
  // Between the partials there is only window leakage, far below the tone itself.
  const std::optional<PitchReading> partial = read_dominant_partial(spectrum, expected_hz, 50.0, 8);
  // The message is evaluated only on failure, which requires a reading to exist, so an empty
  // optional is not dereferenced.
  EXPECT_TRUE(!partial || partial->level_db < -20.0) << partial->level_db;
}

TEST(PitchReader, ShowsTheFundamentalOfANoteAnOctaveLow) {
  // An octave-low note has a partial exactly where the expected fundamental is; what gives it
  // away is its own fundamental beneath.
  const double expected_hz = equal_tempered_hz(kMiddleC);
  // Key 48 is about 130.81 Hz, so its second partial lands on the expected 261.63 Hz.
  const Spectrum spectrum(tone(equal_tempered_hz(kMiddleC - 12), {{1, 0, -2}, {2, 0, 0}}, 0.0), kRate);
  const std::optional<PitchReading> reading = read_fundamental(spectrum, expected_hz, 50.0);
  ASSERT_TRUE(reading);
  // The lower fundamental was made 2 dB weaker than the partial being read, well within the 20 dB
  // margin.
  EXPECT_GT(reading->octave_below_db, reading->level_db - 20.0);
}

}  // namespace
}  // namespace tunelet::sample_checks
