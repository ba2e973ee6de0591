// Fixtures for the audio tests: sound files made on the spot (well-formed through libsndfile, broken ones byte by
// byte), clips built in memory, a mixer driver, and a sine fit for measuring what a conversion did to a tone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip.hpp"
#include "platform/audio/mixer.hpp"

namespace tunelet_audio_test {

// A fresh directory under the system temp dir, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// A canonical RIFF/WAVE file with every header field under the caller's control, so headers can lie.
struct WavForgery {
  uint16_t formatTag = 1;  // 1 PCM, 3 IEEE float
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  int64_t declaredDataBytes = -1;  // -1: the true payload size
  std::vector<uint8_t> payload;
};
std::vector<uint8_t> Forge(const WavForgery& w);
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);

// Writes interleaved floats through libsndfile in `format` (e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16).
void WriteSoundFile(const std::filesystem::path& file, int format, int rate, int channels,
                    const std::vector<float>& interleaved);
// The same from int16, written as is (libsndfile scales floats by 32767 on the way in, which is not our grid).
void WriteSoundFile(const std::filesystem::path& file, int format, int rate, int channels,
                    const std::vector<int16_t>& interleaved);

std::vector<float> Sine(double hz, int rate, int64_t frames, double amplitude, int channels = 1);

// Least-squares fit of a*sin + b*cos + c at `hz` to samples [from, to) of one channel of an interleaved signal.
struct SineFit {
  double amplitude = 0;
  double residualRms = 0;  // what the fitted sine does not explain: noise, aliases, images, pitch error
};
SineFit FitSine(const std::vector<float>& interleaved, int channels, int channel, double hz, int rate, int64_t from,
                int64_t to);
double Rms(const std::vector<float>& interleaved, int channels, int channel, int64_t from, int64_t to);

std::shared_ptr<const Quillmark::Platform::AudioClip> MakeClip(int channels, std::vector<int16_t> samples);
std::shared_ptr<const Quillmark::Platform::AudioClip> ConstantClip(int channels, int64_t frames, int16_t value);

// Renders `frames` frames in blocks of `block` (the last may be shorter) and returns them interleaved.
std::vector<float> RenderFrames(Quillmark::Platform::Mixer& mixer, int64_t frames, int block);

}  // namespace tunelet_audio_test
