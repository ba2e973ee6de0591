// The host: one scene with the clock, input, random generator, resource store, mixer and services that its
// components use, and the frame that runs them all. The frame driver (frame_driver.hpp) decides when frames run
// and what time they end at; the host runs one when told.
//
// Host::RunFrame(time, sinceLastFrame) runs one frame in this order:
//
// | # | phase          | what happens                                                                          |
// |---|----------------|---------------------------------------------------------------------------------------|
// | 1 | clock          | frame index + 1 (the first frame is 0); time and sinceLastFrame as the driver measured |
// | 2 | scene start    | scene-start steps of components not yet started whose object is shown                 |
// | 3 | input          | queued device events in arrival order: input state, then pointer events, key bindings |
// |   |                | and control callbacks delivered by the router (pointer.hpp); a modal layer that came  |
// |   |                | up lifts what was held; then the answers the services posted (AnswerQueue)           |
// | 4 | per-frame      | per-frame steps of started components on shown objects, in scene order                |
// | 5 | continuations  | waiting tasks that are due, in start order (task.hpp)                                 |
// | 6 | destruction    | queued destructions, and delayed ones whose time has come                              |
// | 7 | audio          | done by the driver's backend after the frame: the headless one renders exactly this   |
// |   |                | frame's samples, the window's sound device plays on                                   |
//
// Components created during a frame start at the beginning of the next one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mixer.hpp"
#include "platform/input.hpp"
#include "platform/links.hpp"
#include "platform/modal.hpp"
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
  PrivacyRegionService* region = nullptr;
  AnalyticsPrivacyService* analytics = nullptr;
  AnswerQueue* answers = nullptr;  // where the backend's services post their answers for the main thread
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
  // Web addresses pass the link gate (links.hpp) before they reach the backend's opener; the scene may add a
  // grown-up's check to it (links().SetGrownUpCheck).
  GuardedAppServices& links() { return app_; }
  AppServices* app() { return services_.app ? &app_ : nullptr; }
  const AppServices* app() const { return services_.app ? &app_ : nullptr; }
  AdService* ads() const { return services_.ads; }
  PrivacyRegionService* region() const { return services_.region; }
  AnalyticsPrivacyService* analytics() const { return services_.analytics; }

  ModalStack& modals() { return modals_; }

  // A device event for the next frame's input phase.
  void QueueEvent(InputEvent e) { events_.push_back(std::move(e)); }
  bool HasQueuedEvents() const { return !events_.empty(); }
  // Runs one frame (the table above) whose clock reads `time`, `sinceLastFrame` after the one before.
  void RunFrame(double time, double sinceLastFrame);
  // When the scene next has work, on the frame clock: a time at or before clock().time (kDueNow included) means
  // the coming frame; kNeverDue means nothing until an input event. Work is: queued input, scene-start steps,
  // a lift for a modal layer, queued or delayed destructions, continuations, sounding voices, and what the
  // components say they want (Component::NextFrameWanted).
  double NextDueTime() const;

 private:
  Services services_;
  GuardedAppServices app_;
  Clock clock_;
  Input input_;
  Random random_;
  ResourceStore resources_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<Scene> scene_;
  ModalStack modals_;
  PointerRouter router_;
  std::vector<InputEvent> events_;
  std::vector<InputEvent> delivering_;
};

}  // namespace Quillmark::Platform
