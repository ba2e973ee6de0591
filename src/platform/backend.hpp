// The one contract a backend fills in for the frame driver (frame_driver.hpp): a monotonic clock, waiting for
// device events until a deadline, presenting a frame, where the sound goes and the services. The window (sdl/),
// the page (web/) and the headless backend (headless/) are peers behind it; none runs a loop of its own, and none
// owns the host or the driver. An entry point (main's windowed run, the page's main, the automation's runner)
// owns both and puts them together in this order:
//
//   Backend backend(...);                         the device: window, canvas or fake clock
//   Host host(backend.services(), assets, seed);  the scene's host, with the backend's services
//   BuildScene(host);                             the creation steps may already call the services
//   backend.Attach(host);                         the sound sink on the host's mixer (the window and the page
//                                                 also tell the scene their surface: they attach after the
//                                                 scene is built; headless attaches before, as tests need)
//   FrameDriver driver(host, backend);            the one loop
//   driver.Run(); driver.Finish();                until over; then whatever is held goes up in a last frame
//   backend.Detach();                             lets go of the host before it goes
//
// A new backend starts from this; headless/headless_backend.hpp is the smallest real one, and a backend with an
// SDL screen shares its window, input and redraw check through sdl_screen/sdl_screen.hpp:
//
//   class MyBackend final : public Backend {
//    public:
//     Services services() override;                            the device's settings, app, ads, region, analytics
//     void Attach(Host& host) override;                        the sink on host.mixer(); the scene's surface
//     double Now() override;                                   a monotonic clock in seconds
//     void WaitEvents(double deadline, Host& host) override;   sleep, then host.QueueEvent each device event
//     AudioSink& sound() override;                             the sink made in Attach
//     void Present(Host& host) override;                       draw, if what the scene shows changed
//   };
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
  // The host this backend serves from now on, until Detach: the sound sink is made on its mixer, the scene told
  // the surface's size. Nothing of the host is touched before.
  virtual void Attach(Host& host) = 0;
  // The run is over: what refers to the attached host (the sound sink) goes, so the host may go after.
  virtual void Detach() {}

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
