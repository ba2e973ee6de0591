// Builds the child lock's objects: its corner badge and the switch in the grown-ups' corner.
#pragma once

#include "app/child_lock.hpp"
#include "platform/geometry.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet {

class AppController;
class ChildLockSwitch;

// The switch, its heading and what it does, in `parent` at `place`, `height` layout pixels high: for the
// grown-ups' corner.
ChildLockSwitch& BuildChildLockSwitch(Platform::Scene& scene, Platform::Object* parent, Platform::Placement place,
                                      float height);

// The lock: its own drawing layer over the panels (below the dialogs) with the corner badge, anchored to the
// top-right corner of the screen, the back key's bindings, and the references to `app` and to `lockSwitch`, the
// one BuildChildLockSwitch made. Call it inside the scene's Load.
Platform::Ref<ChildLock> BuildChildLock(Platform::Scene& scene, AppController& app, ChildLockSwitch& lockSwitch);

}  // namespace Quillmark::Tunelet
