// Where a mix goes as it is made, a block at a time, when a backend records what it plays.
#pragma once

#include <cstdint>

namespace Quillmark::Platform {

class MixSink {
 public:
  virtual ~MixSink() = default;
  // `frames` frames of kMixRate interleaved stereo, in the order they were mixed.
  virtual void Take(const float* interleavedStereo, int64_t frames) = 0;
};

}  // namespace Quillmark::Platform
