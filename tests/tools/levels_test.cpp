// The tool's level rules, on clips built to hit the cases the bundled soundfont may never show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp.h"
#include "loudness.h"

namespace tunelet::samples {
namespace {

struct TargetCase {
  const char* name;
  std::vector<ClipLevel> clips;
  double expected_lufs;
};

class CommonTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CommonTarget, IsThePreferredLevelUnlessAPeakForbids) {
  const TargetCase& c = GetParam();
  EXPECT_DOUBLE_EQ(common_target(c.clips, -20.0, -1.0), c.expected_lufs);
}

INSTANTIATE_TEST_SUITE_P(Sets, CommonTarget,
                         ::testing::Values(
                             // Peak-to-loudness 12 dB: at -20 LUFS it peaks at -8 dBFS, plenty of room.
                             TargetCase{"all_have_headroom", {{-30.0, -18.0}, {-25.0, -14.0}}, -20.0},
                             // Exactly 19 dB from loudness to peak: lands on the ceiling at -20 LUFS.
                             TargetCase{"one_just_fits", {{-30.0, -18.0}, {-24.0, -5.0}}, -20.0},
                             // 23 dB from loudness to peak: the whole set comes down 4 dB.
                             TargetCase{"one_too_peaky", {{-30.0, -18.0}, {-26.0, -3.0}, {-22.0, -10.0}}, -24.0},
                             // The peakiest clip decides, wherever it sits in the set.
                             TargetCase{"worst_decides", {{-26.0, -3.0}, {-30.0, -2.0}, {-22.0, 0.0}}, -29.0}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

constexpr int kRate = 48000;

std::vector<float> sine(double seconds, double peak_dbfs, double hz = 1000.0, double phase = 0.0) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  const double amplitude = std::pow(10.0, peak_dbfs / 20.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<float>(amplitude *
                                std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase));
  }
  return out;
}

struct LoudnessCase {
  const char* name;
  double seconds;
  double expected_lufs;
  double tail_seconds = 0.0;  // followed by this much of the same tone 20 dB down
};

class ClipLoudness : public ::testing::TestWithParam<LoudnessCase> {};

// A 1 kHz sine at -23 dBFS reads -23 LUFS on two channels, so -26 LUFS as one channel. Clips
// shorter than the 400 ms window are read as their energy spread over it. A strike followed by
// a long quiet ring reads as the strike: what the whole length averages to does not count.
TEST_P(ClipLoudness, OfAOneChannelSine) {
  const LoudnessCase& c = GetParam();
  std::vector<float> clip = sine(c.seconds, -23.0);
  const std::vector<float> tail = sine(c.tail_seconds, -43.0);
  clip.insert(clip.end(), tail.begin(), tail.end());
  EXPECT_NEAR(max_momentary_loudness(clip, kRate), c.expected_lufs, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ClipLoudness,
                         ::testing::Values(LoudnessCase{"long", 3.0, -26.0}, LoudnessCase{"one_block", 0.4, -26.0},
                                           LoudnessCase{"half_a_block", 0.2, -26.0 + 10.0 * std::log10(0.2 / 0.4)},
                                           LoudnessCase{"a_tick", 0.1, -26.0 + 10.0 * std::log10(0.1 / 0.4)},
                                           LoudnessCase{"strike_then_long_ring", 0.1,
                                                        -26.0 + 10.0 * std::log10(0.1 / 0.4 + 0.01 * 0.3 / 0.4),
                                                        5.0}),
                         [](const ::testing::TestParamInfo<LoudnessCase>& info) { return info.param.name; });

TEST(ClipLoudnessOf, SilenceIsMinusInfinity) {
  const std::vector<float> silence(kRate, 0.0f);
  EXPECT_EQ(max_momentary_loudness(silence, kRate), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(true_peak_dbfs(silence, kRate), -std::numeric_limits<double>::infinity());
}

// A tone at a quarter of the sample rate, sampled halfway between its crests: every sample sits
// 3 dB under the wave's true height, which is what a converter will put out.
TEST(TruePeak, ReadsTheWaveBetweenItsSamples) {
  const std::vector<float> tone = sine(0.5, -6.0, kRate / 4.0, std::numbers::pi / 4.0);
  EXPECT_NEAR(to_db(peak_abs(tone)), -9.0, 0.05);
  EXPECT_NEAR(true_peak_dbfs(tone, kRate), -6.0, 0.3);
}

constexpr std::size_t kLookahead = 144;  // 3 ms
constexpr std::size_t kRelease = 960;    // 20 ms

// A mallet strike: a loud burst in the clip's first samples over a steady tone.
std::vector<float> struck_tone() {
  std::vector<float> clip = sine(0.5, -12.0, 440.0);
  for (std::size_t i = 0; i < 480; ++i)
    clip[i] += static_cast<float>(0.6 * std::exp(-static_cast<double>(i) / 60.0));
  return clip;
}

TEST(PeakLimiter, HoldsTheStrikeUnderTheCeilingAndLeavesTheToneAlone) {
  std::vector<float> clip = struck_tone();
  const std::vector<float> before = clip;
  const double ceiling = from_db(-6.0);
  const double deepest = limit_peaks(clip, ceiling, kLookahead, kRelease);

  EXPECT_LE(peak_abs(clip), ceiling + 1e-6);
  EXPECT_NEAR(deepest, to_db(peak_abs(before)) + 6.0, 0.5);
  // Smooth: the gain never steps by more than its ramp over the look-ahead allows (it may start
  // below one: the ramp for a strike on the first sample runs in the silence before the clip)...
  double previous = clip[0] / before[0];
  double largest_step = 0.0;
  for (std::size_t i = 1; i < clip.size(); ++i) {
    if (std::fabs(before[i]) < 1e-3) continue;
    const double gain = clip[i] / before[i];
    largest_step = std::max(largest_step, std::fabs(gain - previous));
    previous = gain;
  }
  EXPECT_LE(largest_step, 2.0 / kLookahead);
  // ...and once the strike has passed, the tone is exactly what it was.
  for (std::size_t i = 480 + 10 * kRelease; i < clip.size(); ++i) ASSERT_NEAR(clip[i], before[i], 1e-5) << i;
}

TEST(PeakLimiter, LeavesAClipUnderTheCeilingUntouched) {
  std::vector<float> clip = struck_tone();
  const std::vector<float> before = clip;
  EXPECT_EQ(limit_peaks(clip, peak_abs(clip), kLookahead, kRelease), 0.0);
  EXPECT_EQ(clip, before);
}

}  // namespace
}  // namespace tunelet::samples
