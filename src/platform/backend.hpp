// The one contract a backend fills in for the frame driver (frame_driver.hpp): a monotonic clock, waiting for
// device events until a deadline, presenting a frame, the sound device and the services. The window (sdl/) and
// the headless host (headless/) are peers behind it; neither runs a loop of its own.
#pragma once

#include <limits>

#include "platform/host.hpp"

namespace Quillmark::Platform {

class Backend {
 public:
  static constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

  virtual ~Backend() = default;

  // What the host is built with.
  virtual Services services() = 0;

  // Seconds on a monotonic clock; only differences count.
  virtual double Now() = 0;
  // Sleeps until a device event arrives or Now() reaches `deadline` (kNoDeadline: no time limit), then queues
  // every pending device event on `host`, translated and stamped with its arrival time. May return early.
  virtual void WaitEvents(double deadline, Host& host) = 0;
  // The user closed the window or the device went away: the run ends.
  virtual bool Closed() const { return false; }

  // After each frame: hands the frame's sound to the device (the headless backend mixes exactly
  // `sinceLastFrame` seconds of it) and lets the mixer let go of finished voices.
  virtual void MixFrame(Host& host, double sinceLastFrame) = 0;
  // After each frame: shows what the scene shows now, if that changed or the window needs it.
  virtual void Present(Host& host) = 0;
  // True when the backend wants a frame presented soon (a resize, an exposure, an overlay that changed).
  virtual bool WantsPresent() const { return false; }

  // The sound device while the app rests: let it go quiet cheaply, and take it back. Wake is always called
  // after the frame that queued the sound, never before, so the first block the device asks for carries it.
  virtual void RestAudio() {}
  virtual void WakeAudio() {}
};

}  // namespace Quillmark::Platform
