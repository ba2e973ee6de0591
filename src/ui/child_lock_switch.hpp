// The child lock's switch in the grown-ups' corner.
#pragma once

#include "app/child_lock.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet {

// Where the grown-ups' switch goes: it only needs the lock, which the scene gives it as it builds both. Turning the
// lock on is one tap; turning it off first asks the grown-up's sum, since the child the lock is for can reach the
// grown-ups' corner too.
class ChildLockSwitch : public Platform::Component {
 public:
  static constexpr const char* kOffMessage = "The right answer turns the child lock off.";
  Platform::Ref<ChildLock> lock;
  void Flip();
};

}  // namespace Quillmark::Tunelet
