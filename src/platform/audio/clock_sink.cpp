#include "platform/audio/clock_sink.hpp"

#include <algorithm>
#include <cmath>

namespace Quillmark::Platform {

int64_t ClockSink::FramesAt(double time) {
  // The 1e-6 keeps k steps of 1/60 s from landing a hair under a whole sample.
  return time > 0 ? static_cast<int64_t>(std::floor(time * kMixRate + 1e-6)) : 0;
}

void ClockSink::RenderUpTo(double time) {
  const int64_t target = FramesAt(time);
  while (rendered_ < target) {
    const int n = static_cast<int>(std::min<int64_t>(kChunkFrames, target - rendered_));
    mixer_.Render(block_.data(), n);
    if (recorder_) recorder_->Take(block_.data(), n);
    rendered_ += n;
  }
}

void ClockSink::SkipTo(double time) { rendered_ = std::max(rendered_, FramesAt(time)); }

}  // namespace Quillmark::Platform
