// The sink with no device of its own: after each frame it renders, on the main thread, exactly the samples up to
// where the frame's sound runs on the scene clock, so voices end when their sound does, and hands them to a
// recorder (the WAV of
// --audio-out: "wav") or drops them (no recorder: "null"). The same frames give the same samples, to the bit:
// the running total follows the clock, never a sum of rounded steps.
#pragma once

#include <array>
#include <cstdint>

#include "platform/audio/audio_sink.hpp"
#include "platform/audio/mix_recorder.hpp"
#include "platform/audio/mixer.hpp"

namespace Quillmark::Platform {

class ClockSink final : public AudioSink {
 public:
  explicit ClockSink(Mixer& mixer, MixRecorder* recorder = nullptr) : mixer_(mixer), recorder_(recorder) {}

  std::string_view name() const override { return recorder_ ? "wav" : "null"; }
  void AfterFrame(const FrameSound& frame) override { RenderUpTo(frame.until); }

  // Renders what is owed up to `time` (seconds on the scene clock).
  void RenderUpTo(double time);
  // Owes nothing before `time`: what a device played up to then is not rendered again.
  void SkipTo(double time);
  // From the next frame on, every block goes to `recorder` (nullptr: none); the sink keeps none of it.
  void SetRecorder(MixRecorder* recorder) { recorder_ = recorder; }
  int64_t framesRendered() const { return rendered_; }

 private:
  static constexpr int kChunkFrames = 4096;  // long frames are mixed in pieces the mixer takes
  static int64_t FramesAt(double time);

  Mixer& mixer_;
  MixRecorder* recorder_;
  int64_t rendered_ = 0;
  std::array<float, 2 * kChunkFrames> block_{};
};

}  // namespace Quillmark::Platform
