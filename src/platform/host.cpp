#include "platform/host.hpp"

#include <algorithm>

namespace Quillmark::Platform {

Host::Host(Services services, std::filesystem::path assetsRoot, uint64_t seed)
    : services_(services),
      app_(services.app, assetsRoot),
      random_(seed),
      resources_(std::move(assetsRoot)),
      mixer_(std::make_unique<Mixer>()),
      scene_(std::make_unique<Scene>(*this)),
      router_(*scene_, input_, modals_) {}

Host::~Host() {
  // Components stop their voices as they go, so the scene goes before the mixer.
  scene_.reset();
}

void Host::RunFrame(double time, double sinceLastFrame) {
  ++clock_.frame;
  clock_.time = time;
  clock_.sinceLastFrame = sinceLastFrame;
  input_.BeginFrame();

  scene_->RunSceneStartSteps();
  // Events that arrive while delivering (none from devices; maybe from tests) wait for the next frame.
  delivering_.swap(events_);
  for (const InputEvent& e : delivering_) router_.Deliver(e);
  delivering_.clear();
  router_.CatchUpWithModals();
  if (services_.answers) services_.answers->Deliver();
  scene_->RunFrameSteps();
  scene_->RunContinuations();
  scene_->RunDestruction();
}

double Host::NextDueTime() const {
  if (!events_.empty() || router_.LiftPending() || mixer_->PlayingCount() > 0) return kDueNow;
  if (services_.answers && !services_.answers->empty()) return kDueNow;
  return scene_->NextDueTime();
}

}  // namespace Quillmark::Platform
