// The one contract a backend fills in for the frame driver (frame_driver.hpp): a monotonic clock, waiting for
// device events until a deadline, presenting a frame, where the sound goes and the services. The window (sdl/),
// the page (web/) and the headless host (headless/) are peers behind it; none runs a loop of its own.
#pragma once

#include <limits>

#include "platform/audio/audio_sink.hpp"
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

  // Where the mix goes (audio_sink.hpp): told after each frame, rested and woken by the driver.
  virtual AudioSink& sound() = 0;
  // After each frame: shows what the scene shows now, if that changed or the window needs it.
  virtual void Present(Host& host) = 0;
  // True when the backend wants a frame presented soon (a resize, an exposure, an overlay that changed).
  virtual bool WantsPresent() const { return false; }
};

}  // namespace Quillmark::Platform
