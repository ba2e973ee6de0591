// Sampled sounds as the mixer plays them, and the loader and writer for sound files.
// A loaded clip is immutable 16-bit PCM at kMixRate, mono or stereo, at most kMaxClipFrames long. The loader
// never trusts a header for an allocation: sizes are checked against the cap and the file's real length first,
// and a failure is a null clip with a short reason, never a crash or a buffer of garbage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform {

// A vector whose new elements are left uninitialised: a clip's buffer is filled by the decoder at once, and
// zeroing it first costs about as much as reading the file.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using SampleBuffer = std::vector<int16_t, UninitializedAllocator<int16_t>>;

struct AudioClip {
  std::string name;        // the file's stem; callers may overwrite it before sharing the clip
  int channels = 1;        // 1 or 2
  int64_t frames = 0;      // at kMixRate
  SampleBuffer samples;    // interleaved, frames * channels
  bool truncated = false;  // the file held fewer frames than its header promised; these are what it held

  double Duration() const { return static_cast<double>(frames) / kMixRate; }
};

// For the whole process, called where the program starts: an instrument change frees one bank and decodes the
// next, a few hundred kilobytes a clip. Left to its defaults the allocator hands those pages back to the system
// and faults fresh ones in for the next bank, which costs more than the decoding; this keeps them in the heap,
// one heap for every thread, so that the trim after a rest reaches all that was freed.
void KeepFreedClipPagesInTheHeap();

// Loads a WAV file (RIFF/WAVE or RF64/WAVE) of PCM or float samples and converts it to kMixRate once. Nothing
// else reaches a decoder: the magic and the format chunk are checked on bytes already read, so a FLAC, Ogg or text
// file named .wav is refused unread. The file is opened once without waiting and must be a regular file (a FIFO
// or a device, directly or through a link, is refused). Rates from kMinSourceRate to kMaxSourceRate, at most
// kMaxClipFrames after conversion, both decided on the header before decoding. Mono and stereo only: a file with
// more channels is refused because a downmix without the file's speaker layout would guess wrong. 16-bit files
// already at kMixRate are read straight into the clip; others are decoded in blocks through the resampler.
// On failure returns nullptr and, if `error` is given, a one-line reason: "not found", "not a regular file: a
// FIFO", "empty", "not a WAV file", "not PCM or float samples: encoding 0x0055", "no channels", "truncated",
// "too long: N s (limit 20 s at 48000 Hz)", "too many channels: N", "unsupported sample rate: N Hz (limit ...)".
// A file whose data ends before its header says loads what it holds, with `truncated` set.
std::shared_ptr<const AudioClip> LoadAudioClip(const std::filesystem::path& file, std::string* error);

// Writes kMixRate stereo 16-bit PCM WAV. Samples are rounded to nearest and clipped to the int16 range (never
// wrapped); NaN writes as silence. No dither, so the same input always gives the same bytes.
bool WriteWav(const std::filesystem::path& file, const float* interleavedStereo, int64_t frames,
              std::string* error);

// The float -> int16 conversion both of the above use: round to nearest, clip, NaN -> 0.
int16_t FloatToPcm16(float x);

}  // namespace Quillmark::Platform
