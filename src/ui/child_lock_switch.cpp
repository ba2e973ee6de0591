/*
 * Flips the child lock through its reference: at once when locking, from the sum's callback when
 * unlocking.
 */
#include "ui/child_lock_switch.hpp"

#include "app/grown_up_gate.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

void ChildLockSwitch::Flip() {
  ChildLock* l = lock.get();
  if (!l) return;
  if (!l->locked()) return l->Toggle();
  AskGrownUp(
      GetHost(),
      [target = lock] {
        // Tested again because Toggle on a lock opened meanwhile would close it.
        if (ChildLock* still = target.get(); still && still->locked()) still->Toggle();
      },
      kOffMessage);
}

}  // namespace Quillmark::Tunelet
