// The tool's level rules, on clips built to hit the cases the bundled soundfont may never show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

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

std::vector<float> sine(double seconds, double peak_dbfs) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  const double amplitude = std::pow(10.0, peak_dbfs / 20.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate));
  }
  return out;
}

struct LoudnessCase {
  const char* name;
  double seconds;
  double expected_lufs;
};

class ClipLoudness : public ::testing::TestWithParam<LoudnessCase> {};

// A 1 kHz sine at -23 dBFS reads -23 LUFS on two channels, so -26 LUFS as one channel. Clips too
// short to gate are measured over one 400 ms block: the same energy spread over a longer window.
TEST_P(ClipLoudness, OfAOneChannelSine) {
  const LoudnessCase& c = GetParam();
  EXPECT_NEAR(clip_loudness(sine(c.seconds, -23.0), kRate), c.expected_lufs, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ClipLoudness,
                         ::testing::Values(LoudnessCase{"long", 3.0, -26.0}, LoudnessCase{"one_block", 0.4, -26.0},
                                           LoudnessCase{"half_a_block", 0.2, -26.0 + 10.0 * std::log10(0.2 / 0.4)},
                                           LoudnessCase{"a_tick", 0.1, -26.0 + 10.0 * std::log10(0.1 / 0.4)}),
                         [](const ::testing::TestParamInfo<LoudnessCase>& info) { return info.param.name; });

TEST(ClipLoudnessOf, SilenceIsMinusInfinity) {
  const std::vector<float> silence(kRate, 0.0f);
  EXPECT_EQ(clip_loudness(silence, kRate), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace tunelet::samples
