// The host: one scene with the clock, input, random generator, resource store, mixer and services that its
// components use, and the frame that runs them all.
//
// Host::Step(dt) runs one frame in this order:
//
// | # | phase          | what happens                                                                          |
// |---|----------------|---------------------------------------------------------------------------------------|
// | 1 | clock          | frame index + 1 (the first frame is 0); time = index x dt; sinceLastFrame = dt | | 2 |
// scene start    | scene-start steps of components not yet started whose object is active                | | 3 |
// input          | queued device events in arrival order: input state, then pointer events and control   | |   | |
// callbacks delivered by the pointer router (pointer.hpp)                               | | 4 | per-frame      |
// per-frame steps of started components on active objects, in scene order               | | 5 | continuations  |
// waiting tasks that are due, in start order (task.hpp)                                 | | 6 | destruction    |
// queued destructions, and delayed ones whose time has come                              | | 7 | audio          |
// done by the backend after Step: the headless one renders exactly this frame's samples |
//
// Backends: headless/headless_host.hpp (fixed step, recorded services) and sdl/ (the window).
//
// Components created during a frame start at the beginning of the next one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mixer.hpp"
#include "platform/input.hpp"
#include "platform/pointer.hpp"
#include "platform/random.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"
#include "platform/services.hpp"

namespace Quillmark::Platform {

// Seconds since start (the same value throughout one frame) and the duration of the last frame.
struct Clock {
  int64_t frame = -1;
  double time = 0;
  double sinceLastFrame = 0;
};

struct Services {
  SettingsStore* settings = nullptr;
  AppServices* app = nullptr;
  AdService* ads = nullptr;
};

class Host {
 public:
  Host(Services services, std::filesystem::path assetsRoot, uint64_t seed = 1);
  ~Host();

  Scene& scene() { return *scene_; }
  const Clock& clock() const { return clock_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  ResourceStore& resources() { return resources_; }
  Mixer& mixer() { return *mixer_; }
  SettingsStore* settings() const { return services_.settings; }
  AppServices* app() const { return services_.app; }
  AdService* ads() const { return services_.ads; }

  void QueueEvent(InputEvent e) { events_.push_back(std::move(e)); }
  void Step(double dt);

 private:
  Services services_;
  Clock clock_;
  Input input_;
  Random random_;
  ResourceStore resources_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<Scene> scene_;
  PointerRouter router_;
  std::vector<InputEvent> events_;
  std::vector<InputEvent> delivering_;
};

}  // namespace Quillmark::Platform
