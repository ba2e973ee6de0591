// Writes a mix to a WAV file while it is made: kMixRate stereo 16-bit PCM, byte for byte what WriteWav writes for
// the same samples, through one fixed buffer, so a run of hours holds no more memory than a run of seconds.
//
// The header's sizes are rewritten (one 44-byte write) after every kPatchFrames of sound that reach the file and
// at Close, so a process killed at any moment leaves a file that plays up to the last rewrite: at most that much
// plus one buffer is lost. A plain WAV counts its sizes in 32 bits, so the sound stops at kMaxDataBytes (about
// 6 h 12 min at this rate) and cut() says so: a longer run keeps its first 4 GiB in a file every player reads,
// where RF64 would keep all of it in a file many players refuse.
//
// A write that fails (a full disk, a file-size limit) ends the recording: failed() and error() say why, nothing
// more is written, and Close still leaves the header counting the whole frames that reached the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/audio/audio_constants.hpp"
#include "platform/audio/mix_recorder.hpp"

namespace Quillmark::Platform {

class WavStream final : public MixRecorder {
 public:
  static constexpr int64_t kBytesPerFrame = 4;  // two 16-bit channels
  static constexpr int64_t kHeaderBytes = 44;
  static constexpr int64_t kBufferFrames = 8192;     // 32 KiB: the only sound this writer holds
  static constexpr int64_t kPatchFrames = kMixRate;  // the header follows the file every second of sound
  // The RIFF size (36 + the data's bytes) must fit 32 bits; whole frames only.
  static constexpr int64_t kMaxDataBytes = (0xFFFFFFFFll - 36) / kBytesPerFrame * kBytesPerFrame;

  // `maxDataBytes` below the format's limit is for showing the cut without writing 4 GiB.
  explicit WavStream(int64_t maxDataBytes = kMaxDataBytes);
  ~WavStream() override;  // closes the file as Close does
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;

  // Creates (or empties) `file` and writes a header of no sound; false with `error` set when it cannot.
  bool Open(const std::filesystem::path& file, std::string* error);
  // Converts as WriteWav does and writes a buffer whenever one is full. Nothing once failed, cut or closed.
  void Take(const float* interleavedStereo, int64_t frames) override;
  // Writes what is buffered and the final header, and closes the file. False if any write failed.
  bool Close();

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  bool cut() const { return cut_; }
  // Whole frames in the file (written, not just buffered) and those the header counts so far.
  int64_t framesWritten() const { return written_ / kBytesPerFrame; }
  int64_t framesInHeader() const { return patched_ / kBytesPerFrame; }

 private:
  bool Flush();
  void Patch(int64_t dataBytes);
  void FailWith(int errorNumber);

  int64_t maxDataBytes_;
  int fd_ = -1;
  std::array<uint8_t, kBufferFrames * kBytesPerFrame> buffer_{};
  int64_t buffered_ = 0;  // bytes in buffer_
  int64_t taken_ = 0;     // bytes taken so far, buffered or written: never past maxDataBytes_
  int64_t written_ = 0;   // bytes of sound the file holds
  int64_t patched_ = 0;   // the data size the header on disk says
  bool cut_ = false;
  std::string error_;
};

}  // namespace Quillmark::Platform
