#include "platform/host.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Quillmark::Platform {

namespace {
// An instrument tap frees one bank and decodes the next, a few hundred kilobytes a clip. Left to its defaults the
// allocator hands those pages back to the system and faults fresh ones in for the next bank, which costs more than
// the decoding; keeping them in the heap lets the next bank reuse them.
void KeepClipPagesInTheHeap() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  });
#endif
}
}  // namespace

Host::Host(Services services, std::filesystem::path assetsRoot, uint64_t seed)
    : services_((KeepClipPagesInTheHeap(), services)),
      random_(seed),
      resources_(std::move(assetsRoot)),
      mixer_(std::make_unique<Mixer>()),
      scene_(std::make_unique<Scene>(*this)),
      router_(*scene_, input_) {}

Host::~Host() {
  // Components stop their voices as they go, so the scene goes before the mixer.
  scene_.reset();
}

void Host::Step(double dt) {
  ++clock_.frame;
  clock_.deltaTime = dt;
  clock_.time = static_cast<double>(clock_.frame) * dt;
  input_.BeginFrame();

  scene_->RunStartSteps();
  // Events that arrive while delivering (none from devices; maybe from tests) wait for the next frame.
  delivering_.swap(events_);
  for (const InputEvent& e : delivering_) router_.Deliver(e);
  delivering_.clear();
  scene_->RunUpdateSteps();
  scene_->RunContinuations();
  scene_->RunDestruction();
}

HeadlessHost::HeadlessHost(std::filesystem::path assetsRoot, uint64_t seed, double frameSeconds)
    : calls_([this] { return host_.clock().frame; }),
      settings_(calls_),
      app_(calls_),
      ads_(calls_),
      host_(Services{&settings_, &app_, &ads_}, std::move(assetsRoot), seed),
      frameSeconds_(frameSeconds) {}

void HeadlessHost::StepFrame() {
  host_.Step(frameSeconds_);
  // Exactly the samples that belong to this frame: the running total follows the frame clock, so no drift.
  const auto frames = static_cast<int64_t>(host_.clock().frame + 1);
  const auto target =
      static_cast<int64_t>(std::floor(static_cast<double>(frames) * frameSeconds_ * kMixRate + 1e-6));
  constexpr int kChunk = 4096;  // long frames are mixed in pieces the mixer takes
  block_.resize(kChunk * 2);
  while (samples_ < target) {
    const int n = static_cast<int>(std::min<int64_t>(kChunk, target - samples_));
    host_.mixer().Render(block_.data(), n);
    if (recording_) mix_.insert(mix_.end(), block_.begin(), block_.begin() + n * 2);
    samples_ += n;
  }
  host_.mixer().Collect();
}

}  // namespace Quillmark::Platform
