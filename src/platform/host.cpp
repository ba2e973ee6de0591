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
  clock_.sinceLastFrame = dt;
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

}  // namespace Quillmark::Platform
