// What takes the mix a block at a time, in the order it was made: the WAV writer of --audio-out, or a test.
#pragma once

#include <cstdint>

namespace Quillmark::Platform {

class MixRecorder {
 public:
  virtual ~MixRecorder() = default;
  // `frames` frames of kMixRate interleaved stereo, in the order they were mixed.
  virtual void Take(const float* interleavedStereo, int64_t frames) = 0;
};

}  // namespace Quillmark::Platform
