// The frame driver: the one loop of every backend. It asks the host when work is next due, lets the backend
// sleep until then or until a device event, runs a frame with the time that really passed, tells the sound sink,
// presents, and lets the sink rest while nothing sounds.
//
// | rule      | what it does                                                                               |
// |-----------|--------------------------------------------------------------------------------------------|
// | time      | the frame clock advances by measured time, never by a step per wake-up; a frame later than |
// |           | planned counts at most maxFrameStep, so a hitch never makes a fade jump                    |
// | input     | events are stamped as they arrive and delivered in the next frame's input phase, in order; |
// |           | a frame runs as soon as an event is queued, so a press sounds within one audio buffer      |
// | pace      | while the host has work due now, a frame every frameInterval                               |
// | rest      | work due later: sleep until then; nothing due: sleep until an event                        |
// | sound     | after each frame the sink hears the frame's time (a sink without a clock renders up to it);|
// |           | silence and no input for quietBeforeAudioRest lets the sink rest; the frame that queues a  |
// |           | sound runs before the sink is woken, so the first sound it plays carries it               |
// | fixed     | fixedStep > 0 (headless): one frame per step, frame k at k x fixedStep, no resting         |
#pragma once

#include <cstdint>

#include "platform/backend.hpp"

namespace Quillmark::Platform {

struct DriverOptions {
  double fixedStep = 0;
  double frameInterval = 1.0 / 60;
  double maxFrameStep = 0.1;
  double quietBeforeAudioRest = 3;
};

class FrameDriver {
 public:
  FrameDriver(Host& host, Backend& backend, DriverOptions options = {});

  // Turns until the app quits or the backend is closed.
  void Run();
  // The end of a run that ran frames: whatever is still held (a key, a finger, the mouse) goes up in one last
  // frame that takes no time, before the scene goes, so nothing is left sounding on the way out. Nothing is
  // presented or told to the sink; a run that never ran a frame ends without one.
  void Finish();
  // One turn: waits as long as the host's work allows, then runs a frame if one is due. False once the run is over
  // (nothing is run then).
  bool Turn();
  bool Over() const;

  int64_t framesRun() const { return framesRun_; }
  // The deadline the last turn waited for, on the backend's clock (Backend::kNoDeadline: until an event).
  double lastDeadline() const { return lastDeadline_; }
  bool audioResting() const { return audioResting_; }
  const DriverOptions& options() const { return options_; }

 private:
  double FrameDeadline() const;
  void RunFrame(double now, double deadline);

  Host& host_;
  Backend& backend_;
  DriverOptions options_;
  int64_t framesRun_ = 0;
  double lastFrameAt_ = 0;
  double quietSince_ = 0;
  double lastDeadline_ = 0;
  bool audioResting_ = false;
};

// A whole run as an entry point with a device makes one: attaches `backend` to `host`, turns until the app quits
// or the backend is closed, finishes, and detaches.
void RunToEnd(Host& host, Backend& backend, DriverOptions options = {});

}  // namespace Quillmark::Platform
