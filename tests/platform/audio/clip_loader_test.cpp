// LoadAudioClip over files made here: good ones in several encodings and rates, and broken ones whose headers lie.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "alloc_probe.hpp"
#include "platform/audio/clip.hpp"
#include "test_support.hpp"

namespace tunelet_audio_test {
namespace {

using Quillmark::Platform::AudioClip;
using Quillmark::Platform::kMixRate;
using Quillmark::Platform::LoadAudioClip;

std::vector<int16_t> Pattern(std::size_t n) {
  std::vector<int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
  return v;
}

using MakeFile = std::function<void(const std::filesystem::path&)>;

struct LoadCase {
  const char* name;
  MakeFile make;
  const char* error;  // nullptr: must load; else the reason must start with this
  int channels;
  int64_t frames;
  bool truncated;
  std::vector<int16_t> samples;  // when not empty, the clip must hold exactly these
};

LoadCase Loads(const char* name, MakeFile make, int channels, int64_t frames, bool truncated = false,
               std::vector<int16_t> samples = {}) {
  return {name, std::move(make), nullptr, channels, frames, truncated, std::move(samples)};
}

LoadCase Refused(const char* name, MakeFile make, const char* error) {
  return {name, std::move(make), error, 0, 0, false, {}};
}

std::vector<LoadCase> Cases() {
  const std::vector<int16_t> mono = Pattern(4800);
  const std::vector<int16_t> stereo = Pattern(2 * 3000);
  auto soundFile = []<class Sample>(int format, int rate, int channels, std::vector<Sample> samples) {
    return [=](const std::filesystem::path& p) { WriteSoundFile(p, format, rate, channels, samples); };
  };
  auto bytes = [](std::vector<uint8_t> content) {
    return [=](const std::filesystem::path& p) { WriteBytes(p, content); };
  };
  auto pcm = [](int n) { return Pcm16Bytes(Pattern(static_cast<std::size_t>(n))); };

  std::vector<uint8_t> png(512, 0);
  const uint8_t magic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  std::copy(std::begin(magic), std::end(magic), png.begin());
  std::vector<uint8_t> cutInFmt = Forge({.payload = pcm(100)});
  cutInFmt.resize(24);
  std::vector<uint8_t> cutMidFrame = pcm(2 * 500);
  cutMidFrame.resize(cutMidFrame.size() - 3);

  return {
      Loads("mono_pcm16_48k", soundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, mono), 1, 4800, false, mono),
      Loads("stereo_pcm16_48k", soundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, stereo), 2, 3000, false,
            stereo),
      // RF64 is WAV with 64-bit sizes; some recorders write it for every file.
      Loads("rf64_pcm16_48k", soundFile(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 48000, 1, mono), 1, 4800, false, mono),
      // Float and 24-bit files at the mix rate convert sample for sample; beyond full scale clips, never wraps.
      Loads(
          "float_wav_48k",
          soundFile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, std::vector<float>{0.0f, 0.5f, -0.25f, 1.5f, -1.5f}),
          1, 5, false, {0, 16384, -8192, 32767, -32768}),
      Loads("pcm24_wav_48k", soundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, mono), 1, 4800, false, mono),
      Loads("mono_pcm16_44k1_resampled",
            soundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, Sine(1000, 44100, 44100, 0.5)), 1, 48000),
      Loads("stereo_pcm16_44k1_resampled",
            soundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, Sine(440, 44100, 22050, 0.5, 2)), 2, 24000),
      Loads("stereo_float_192k_resampled",
            soundFile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 192000, 2, Sine(440, 192000, 19200, 0.5, 2)), 2, 4800),
      // The length limit is on the clip as the mixer holds it: 20 s at 48 kHz, however the file's rate rounds.
      Loads("twenty_seconds_at_8k",
            bytes(Forge({.rate = 8000, .payload = Pcm16Bytes(std::vector<int16_t>(8000 * 20, 3))})), 1, 960000),

      Refused(
          "missing", [](const std::filesystem::path&) {}, "not found"),
      Refused("zero_byte_file", bytes({}), "empty"),
      Refused("header_with_no_data", bytes(Forge({})), "empty"),
      Refused("text", bytes(std::vector<uint8_t>(300, 'x')), "not a WAV file"),
      Refused("png_header", bytes(png), "not a WAV file"),
      // Only WAV reaches a decoder: other formats libsndfile could read are refused on their first bytes.
      Refused("aiff_big_endian_pcm16", soundFile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, 1, mono),
              "not a WAV file"),
      Refused("stereo_flac_44k1",
              soundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, Sine(440, 44100, 2205, 0.5, 2)),
              "not a WAV file"),
      Refused("ogg_vorbis_48k", soundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, Sine(440, 48000, 9600, 0.5)),
              "not a WAV file"),
      // ... and inside a WAV only plain samples: compressed encodings would reach their decoders.
      Refused("ima_adpcm_wav",
              soundFile(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 48000, 1, Sine(440, 48000, 4800, 0.5)),
              "not PCM or float samples: encoding 0x0011"),
      Refused("header_cut_inside_fmt", bytes(cutInFmt), "truncated"),
      // The data chunk promises more than follows: what is there loads, flagged.
      Loads("data_shorter_than_header", bytes(Forge({.declaredDataBytes = 4000, .payload = pcm(1000)})), 1, 1000,
            true, Pattern(1000)),
      Loads("stereo_cut_mid_frame",
            bytes(Forge({.channels = 2, .declaredDataBytes = 4000, .payload = cutMidFrame})), 2, 499, true,
            Pattern(2 * 499)),
      Loads("data_size_near_4_gib", bytes(Forge({.declaredDataBytes = 0xFFFFFFF0, .payload = pcm(1000)})), 1, 1000,
            true, Pattern(1000)),
      Refused("data_promised_none_there", bytes(Forge({.declaredDataBytes = 96000, .payload = {}})), "truncated"),
      Refused(
          "flac_claiming_2e36_frames",
          [](const std::filesystem::path& p) {
            WriteSoundFile(p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, Sine(440, 48000, 4800, 0.5));
            // STREAMINFO's 36-bit total-samples field ends at byte 25 of the file: set it all to ones.
            std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
            char b[8];
            f.seekg(18);
            f.read(b, 8);
            b[3] = static_cast<char>(b[3] | 0x0F);
            for (int i = 4; i < 8; ++i) b[i] = static_cast<char>(0xFF);
            f.seekp(18);
            f.write(b, 8);
          },
          "not a WAV file"),
      Refused("zero_channels", bytes(Forge({.channels = 0, .payload = pcm(100)})), "no channels"),
      Refused("six_channels", bytes(Forge({.channels = 6, .payload = pcm(600)})), "too many channels: 6"),
      Refused("sample_rate_500", bytes(Forge({.rate = 500, .payload = pcm(600)})),
              "unsupported sample rate: 500 Hz (limit 8000 to 192000 Hz)"),
      Refused("sixty_one_seconds",
              bytes(Forge({.rate = 8000, .payload = Pcm16Bytes(std::vector<int16_t>(8000 * 61, 3))})),
              "too long: 61 s (limit 20 s at 48000 Hz)"),
      Refused("twenty_seconds_and_a_frame_at_8k",
              bytes(Forge({.rate = 8000, .payload = Pcm16Bytes(std::vector<int16_t>(8000 * 20 + 1, 3))})),
              "too long: 21 s (limit 20 s at 48000 Hz)"),
  };
}

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadAudioClipTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadAudioClipTest, LoadsOrRefusesWithReason) {
  const LoadCase& c = GetParam();
  TempDir dir;
  const auto file = dir / (std::string(c.name) + ".snd");
  c.make(file);

  std::string error;
  std::shared_ptr<const AudioClip> clip;
  std::size_t largest = 0;
  {
    AllocationProbe probe;
    clip = LoadAudioClip(file, &error);
    largest = probe.largest();
  }
  // Nothing may allocate beyond what the file can really hold (the biggest good file here is ~2 MB decoded).
  EXPECT_LT(largest, std::size_t{4} << 20);

  if (c.error != nullptr) {
    EXPECT_EQ(clip, nullptr);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "reason was: " << error;
    return;
  }
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->name, c.name);
  EXPECT_EQ(clip->channels, c.channels);
  EXPECT_EQ(clip->frames, c.frames);
  EXPECT_EQ(clip->samples.size(), static_cast<std::size_t>(c.frames * c.channels));
  EXPECT_EQ(clip->truncated, c.truncated);
  EXPECT_DOUBLE_EQ(clip->Duration(), static_cast<double>(c.frames) / kMixRate);
  if (!c.samples.empty()) {
    EXPECT_EQ(std::vector<int16_t>(clip->samples.begin(), clip->samples.end()), c.samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadAudioClipTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadAudioClip, LyingHeaderDoesNotAllocateForItsClaim) {
  TempDir dir;
  const auto file = dir / "liar.wav";
  WriteBytes(file, Forge({.declaredDataBytes = 0xFFFFFFF0, .payload = Pcm16Bytes(Pattern(64))}));
  AllocationProbe probe;
  auto clip = LoadAudioClip(file, nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frames, 64);
  EXPECT_LT(probe.largest(), std::size_t{64} << 10);
}

// A 44.1 kHz tone converted to 48 kHz keeps its pitch, level and length: a wrong ratio or a nearest-sample
// resampler leaves a large residual against the ideal 48 kHz sine.
TEST(LoadAudioClip, ResampledToneKeepsPitchAndLevel) {
  TempDir dir;
  const auto file = dir / "tone.wav";
  WriteSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, Sine(1000, 44100, 44100, 0.5));
  auto clip = LoadAudioClip(file, nullptr);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->frames, 48000);
  std::vector<float> x(clip->samples.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = clip->samples[i] / 32768.0f;
  const SineFit fit = FitSine(x, 1, 0, 1000, kMixRate, 500, 47500);
  EXPECT_NEAR(fit.amplitude, 0.5, 0.5 * 1e-3);
  EXPECT_LT(20 * std::log10(fit.residualRms / fit.amplitude), -85.0);  // int16 quantisation is about -98 dB here
}

TEST(LoadAudioClip, NoErrorPointerIsFine) { EXPECT_EQ(LoadAudioClip("/nonexistent/dir/x.wav", nullptr), nullptr); }

TEST(WriteWav, RoundTripsClipsAndIsDeterministic) {
  TempDir dir;
  // Values on the int16 grid survive exactly; beyond full scale they clip to the rails; NaN is silence.
  const std::vector<float> in = {0.0f, -0.0f, 0.5f, -0.5f,        1.0f,  -1.0f,
                                 3.0f, -3.0f, NAN,  1.0f / 32768, 0.25f, -1e9f};
  const std::vector<int16_t> expect = {0, 0, 16384, -16384, 32767, -32768, 32767, -32768, 0, 1, 8192, -32768};
  std::string error;
  ASSERT_TRUE(Quillmark::Platform::WriteWav(dir / "a.wav", in.data(), 6, &error)) << error;
  ASSERT_TRUE(Quillmark::Platform::WriteWav(dir / "b.wav", in.data(), 6, &error)) << error;

  auto clip = LoadAudioClip(dir / "a.wav", &error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->channels, 2);
  EXPECT_EQ(clip->frames, 6);
  EXPECT_EQ(std::vector<int16_t>(clip->samples.begin(), clip->samples.end()), expect);

  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(bytes(dir / "a.wav"), bytes(dir / "b.wav"));
}

TEST(WriteWav, ReportsWhyItCannotWrite) {
  const float frame[2] = {0, 0};
  std::string error;
  EXPECT_FALSE(Quillmark::Platform::WriteWav("/nonexistent/dir/out.wav", frame, 1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Quillmark::Platform::WriteWav("/tmp/unused.wav", nullptr, 5, &error));
}

}  // namespace
}  // namespace tunelet_audio_test
