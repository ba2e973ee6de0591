// The WAV written while a run goes: the same bytes as the whole-mix writer, one buffer of sound held at most, a
// header that keeps up with the file, and the cut at the format's limit.
#include "platform/audio/wav_stream.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/clip.hpp"
#include "test_support.hpp"

namespace tunelet_audio_test {
namespace {

using Quillmark::Platform::WavStream;
using Quillmark::Platform::WriteWav;
constexpr int64_t kBuffer = WavStream::kBufferFrames;
constexpr int64_t kFrameBytes = WavStream::kBytesPerFrame;

std::vector<char> Bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

int64_t FileBytes(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The RIFF and data sizes the header on disk says.
struct Sizes {
  int64_t riff = -1, data = -1;
};
Sizes HeaderSizes(const std::filesystem::path& p) {
  std::vector<char> b(44);
  std::ifstream f(p, std::ios::binary);
  if (!f.read(b.data(), 44)) return {};
  const auto u32 = [&](size_t i) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[i + static_cast<size_t>(k)]);
    return static_cast<int64_t>(v);
  };
  return {u32(4), u32(40)};
}

// Sound that exercises the conversion: a loud tone that clips now and then, with a NaN and the rails sprinkled in.
std::vector<float> Mix(int64_t frames) {
  std::vector<float> mix(static_cast<size_t>(frames * 2));
  for (size_t i = 0; i < mix.size(); ++i) {
    mix[i] = static_cast<float>(1.3 * std::sin(0.0123 * static_cast<double>(i)));
    if (i % 997 == 0) mix[i] = NAN;
    if (i % 1009 == 0) mix[i] = -1.0f;
  }
  return mix;
}

TEST(WavStream, WritesTheSameBytesAsTheWholeMixWriter) {
  // Around the buffer's edge and past the first header update, fed in pieces that never line up with either.
  for (const int64_t frames : {int64_t{0}, int64_t{1}, kBuffer - 1, kBuffer, kBuffer + 1,
                               WavStream::kPatchFrames + 5, 3 * WavStream::kPatchFrames + kBuffer / 2}) {
    for (const int64_t piece : {int64_t{1}, int64_t{799}, int64_t{4096}, frames}) {
      if (piece == 0 || (piece == 1 && frames > kBuffer + 1)) continue;
      TempDir dir;
      const std::vector<float> mix = Mix(frames);
      std::string error;
      ASSERT_TRUE(WriteWav(dir / "whole.wav", mix.data(), frames, &error)) << error;
      WavStream stream;
      ASSERT_TRUE(stream.Open(dir / "streamed.wav", &error)) << error;
      for (int64_t at = 0; at < frames; at += piece) stream.Take(mix.data() + 2 * at, std::min(piece, frames - at));
      ASSERT_TRUE(stream.Close()) << stream.error();
      EXPECT_FALSE(stream.cut());
      EXPECT_EQ(stream.framesWritten(), frames);
      EXPECT_TRUE(Bytes(dir / "whole.wav") == Bytes(dir / "streamed.wav"))
          << frames << " frames in pieces of " << piece;
    }
  }
}

// Ten seconds of sound a frame at a time: after every frame, all but one buffer of it is already in the file, and
// the header never counts more than the file holds nor lags it by more than an update's worth and a buffer.
TEST(WavStream, HoldsOneBufferAndKeepsTheHeaderAboutAsLongAsTheFile) {
  TempDir dir;
  const auto file = dir / "run.wav";
  constexpr int64_t kFrame = 800;  // one video frame at 60 Hz
  const std::vector<float> frame = Mix(kFrame);
  WavStream stream;
  std::string error;
  ASSERT_TRUE(stream.Open(file, &error)) << error;
  int64_t taken = 0;
  for (int i = 0; i < 600; ++i) {
    stream.Take(frame.data(), kFrame);
    taken += kFrame;
    const int64_t onDisk = FileBytes(file) - WavStream::kHeaderBytes;
    ASSERT_LE(onDisk, taken * kFrameBytes);
    ASSERT_LT(taken * kFrameBytes - onDisk, kBuffer * kFrameBytes) << "held in memory after " << taken << " frames";
    const Sizes header = HeaderSizes(file);
    ASSERT_EQ(header.riff, 36 + header.data);
    ASSERT_LE(header.data, onDisk);
    ASSERT_LT(onDisk - header.data, (WavStream::kPatchFrames + kBuffer) * kFrameBytes) << "after " << taken;
    ASSERT_EQ(header.data, stream.framesInHeader() * kFrameBytes);
  }
  EXPECT_GT(stream.framesInHeader(), 0);
  ASSERT_TRUE(stream.Close()) << stream.error();
  EXPECT_EQ(HeaderSizes(file).data, taken * kFrameBytes);
  EXPECT_EQ(FileBytes(file), WavStream::kHeaderBytes + taken * kFrameBytes);
}

TEST(WavStream, StopsAtItsLimitAndSaysSo) {
  constexpr int64_t kLimitFrames = 3 * kBuffer + 10;
  const struct {
    int64_t frames;
    bool cut;
  } cases[] = {{kLimitFrames - 1, false}, {kLimitFrames, false}, {kLimitFrames + 1, true}, {5 * kBuffer, true}};
  for (const auto& c : cases) {
    TempDir dir;
    const auto file = dir / "long.wav";
    // A limit within a frame keeps whole frames only.
    WavStream stream(kLimitFrames * kFrameBytes + 3);
    std::string error;
    ASSERT_TRUE(stream.Open(file, &error)) << error;
    const std::vector<float> mix = Mix(c.frames);
    for (int64_t at = 0; at < c.frames; at += 1000)
      stream.Take(mix.data() + 2 * at, std::min<int64_t>(1000, c.frames - at));
    EXPECT_TRUE(stream.Close()) << "the cut is no failure: " << stream.error();
    EXPECT_EQ(stream.cut(), c.cut) << c.frames;
    const int64_t kept = std::min(c.frames, kLimitFrames);
    EXPECT_EQ(stream.framesWritten(), kept) << c.frames;
    EXPECT_EQ(FileBytes(file), WavStream::kHeaderBytes + kept * kFrameBytes) << c.frames;
    EXPECT_EQ(HeaderSizes(file).data, kept * kFrameBytes) << c.frames;
    // What it kept is the start of the sound, unchanged.
    std::string whole;
    ASSERT_TRUE(WriteWav(dir / "start.wav", mix.data(), kept, &error)) << error;
    EXPECT_TRUE(Bytes(dir / "start.wav") == Bytes(file)) << c.frames;
  }
}

// The format's own limit: the RIFF size, 36 bytes more than the sound, must fit 32 bits.
static_assert(WavStream::kMaxDataBytes + 36 <= 0xFFFFFFFFll && WavStream::kMaxDataBytes % kFrameBytes == 0 &&
              WavStream::kMaxDataBytes + 36 + kFrameBytes > 0xFFFFFFFFll);

}  // namespace
}  // namespace tunelet_audio_test
