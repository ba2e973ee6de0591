// The load-time resampler, measured on tones: pitch, level, and what leaks (aliases, images, interpolation error).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/resampler.hpp"
#include "test_support.hpp"

namespace tunelet_audio_test {
namespace {

using Quillmark::Platform::Resample;
using Quillmark::Platform::ResampledFrames;
using Quillmark::Platform::StreamResampler;

double Db(double ratio) { return 20.0 * std::log10(ratio); }

struct ToneCase {
  const char* name;
  int srcRate;
  int dstRate;
  double hz;
  double maxLeakDb;  // residual after removing the ideal output sine, relative to it
};

class ResampleToneTest : public testing::TestWithParam<ToneCase> {};

// A sine in band must come out as the same sine at the new rate: same frequency, same amplitude, and nothing else.
TEST_P(ResampleToneTest, KeepsFrequencyAndAmplitude) {
  const ToneCase& c = GetParam();
  const int64_t frames = c.srcRate / 2;
  for (int channels : {1, 2}) {
    const auto in = Sine(c.hz, c.srcRate, frames, 0.5, channels);
    const auto out = Resample(in.data(), frames, channels, c.srcRate, c.dstRate);
    const int64_t outFrames = ResampledFrames(frames, c.srcRate, c.dstRate);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(outFrames * channels));
    const int64_t edge = c.dstRate / 50;  // the filter's reach at each end, where the input steps from silence
    for (int ch = 0; ch < channels; ++ch) {
      const SineFit fit = FitSine(out, channels, ch, c.hz, c.dstRate, edge, outFrames - edge);
      EXPECT_NEAR(fit.amplitude, 0.5, 0.5 * 0.002) << "channel " << ch;  // within 0.02 dB
      EXPECT_LT(Db(fit.residualRms / fit.amplitude), c.maxLeakDb) << "channel " << ch;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleToneTest,
                         testing::Values(ToneCase{"cd_1k", 44100, 48000, 1000, -85},
                                         ToneCase{"cd_15k", 44100, 48000, 15000, -85},
                                         ToneCase{"cd_19k", 44100, 48000, 19000, -80},
                                         ToneCase{"half_cd_5k", 22050, 48000, 5000, -85},
                                         ToneCase{"rate_32k_3k", 32000, 48000, 3000, -85},
                                         ToneCase{"rate_8k_1k", 8000, 48000, 1000, -85},
                                         ToneCase{"rate_96k_10k", 96000, 48000, 10000, -85},
                                         ToneCase{"rate_88k2_18k", 88200, 48000, 18000, -80},
                                         // 48000/44057 needs 48000 phases: this takes the interpolated-phase path.
                                         ToneCase{"odd_rate_2k", 44057, 48000, 2000, -85},
                                         ToneCase{"odd_rate_12k", 44057, 48000, 12000, -80}),
                         [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

struct AliasCase {
  const char* name;
  int srcRate;
  double hz;  // above 24 kHz: must not fold back into the 48 kHz output
};

class ResampleAliasTest : public testing::TestWithParam<AliasCase> {};

TEST_P(ResampleAliasTest, RemovesWhatCannotBeRepresented) {
  const AliasCase& c = GetParam();
  const int64_t frames = c.srcRate / 4;
  const auto in = Sine(c.hz, c.srcRate, frames, 0.5);
  const auto out = Resample(in.data(), frames, 1, c.srcRate, 48000);
  const int64_t outFrames = ResampledFrames(frames, c.srcRate, 48000);
  EXPECT_LT(Db(Rms(out, 1, 0, 1000, outFrames - 1000) / (0.5 / std::sqrt(2.0))), -80.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ResampleAliasTest,
    testing::Values(AliasCase{"hz_30k_from_96k", 96000, 30000}, AliasCase{"hz_25k_from_96k", 96000, 25000},
                    AliasCase{"hz_40k_from_192k", 192000, 40000}, AliasCase{"hz_26k_from_88k2", 88200, 26000}),
    [](const testing::TestParamInfo<AliasCase>& info) { return std::string(info.param.name); });

TEST(Resample, LengthFollowsTheRatio) {
  struct Row {
    int64_t frames;
    int src;
    int expect;
  };
  for (const Row& r : {Row{44100, 44100, 48000}, Row{1, 44100, 1}, Row{147, 44100, 160}, Row{96000, 96000, 48000},
                       Row{3, 96000, 2}, Row{0, 44100, 0}}) {
    EXPECT_EQ(ResampledFrames(r.frames, r.src, 48000), r.expect) << r.frames << " at " << r.src;
    const std::vector<float> in(static_cast<std::size_t>(r.frames), 0.1f);
    EXPECT_EQ(Resample(in.data(), r.frames, 1, r.src, 48000).size(), static_cast<std::size_t>(r.expect));
  }
}

TEST(Resample, DcGainIsOne) {
  for (int src : {44100, 22050, 96000, 44057}) {
    const std::vector<float> in(static_cast<std::size_t>(src / 10), 0.25f);
    const auto out = Resample(in.data(), src / 10, 1, src, 48000);
    for (std::size_t i = 500; i + 500 < out.size(); ++i) ASSERT_NEAR(out[i], 0.25f, 2e-6f) << src << " at " << i;
  }
}

// The loader feeds the resampler a block at a time: however the input is split, the output is the one-shot
// conversion's, sample for sample (an exact ratio, an integer one whose outputs are computed in groups, and one
// that interpolates between filter phases).
TEST(StreamResampler, BlocksGiveTheSameOutputAsOneGo) {
  for (const int src : {44100, 192000, 8001}) {
    const auto in = Sine(997, src, src / 5, 0.5, 2);
    const int64_t frames = src / 5;
    const auto whole = Resample(in.data(), frames, 2, src, 48000);
    StreamResampler stream(2, src, 48000);
    std::vector<float> pieces;
    int64_t at = 0;
    for (const int64_t n : {int64_t{1}, int64_t{7}, int64_t{4095}, int64_t{5000}, frames}) {
      const int64_t take = std::min(n, frames - at);
      const auto out = stream.Push(in.data() + at * 2, take);
      pieces.insert(pieces.end(), out.begin(), out.end());
      at += take;
    }
    const auto rest = stream.Finish();
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(pieces, whole) << src << " Hz";
  }
}

TEST(Resample, SameRateIsACopy) {
  const std::vector<float> in = {0.1f, -0.2f, 0.3f, -0.4f};
  EXPECT_EQ(Resample(in.data(), 2, 2, 48000, 48000), in);
}

}  // namespace
}  // namespace tunelet_audio_test
