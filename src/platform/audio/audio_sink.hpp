// Where the mix goes: the one contract between the frame driver and a sound output. The sinks are chosen from
// one table at start (sink_table.hpp): a sound device (the sound server, SDL's audio), the browser's audio
// worklet, the WAV recorder and the null sink. A sink with a clock of its own renders the mixer on that clock's
// thread and the main thread only sends the mixer commands; a sink without one (the WAV recorder, the null sink)
// renders on the main thread, after each frame, exactly the samples that belong to it.
#pragma once

#include <string_view>

namespace Quillmark::Platform {

// What the driver tells a sink after each frame.
struct FrameSound {
  double until = 0;       // the scene clock this frame's sound runs up to, in seconds since start
  double now = 0;         // the backend's monotonic clock, in seconds (only differences count)
  bool sounding = false;  // the mixer has voices playing
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // The table's name for it: "pulse", "sdl", "worklet", "wav" or "null".
  virtual std::string_view name() const = 0;
  // After each frame, before the mixer lets go of finished voices. Never blocks.
  virtual void AfterFrame(const FrameSound& frame) = 0;
  // Nothing has sounded and nothing happened for a while: go quiet as cheaply as the output can. Wake comes after
  // the frame that queued a sound, never before, and the first sound after it must be as prompt as any.
  virtual void Rest() {}
  virtual void Wake() {}
};

}  // namespace Quillmark::Platform
