// Builds the child lock's objects: its corner badge and the switch in the grown-ups' corner.
#pragma once

#include "app/child_lock.hpp"
#include "platform/geometry.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet {

class AppController;

// The switch, its heading and what it does, in `parent` at `place`, `height` layout pixels high: for the
// grown-ups' corner.
void BuildChildLockSwitch(Platform::Scene& scene, Platform::Object* parent, Platform::Placement place,
                          float height);

// The lock: its own drawing layer over the panels (below the dialogs) with the corner badge, anchored to the
// top-right corner of the screen, the back key's bindings, and the references to `app` and to every switch built
// so far. Call it inside the scene's Load, after BuildChildLockSwitch.
Platform::Ref<ChildLock> BuildChildLock(Platform::Scene& scene, AppController& app);

}  // namespace Quillmark::Tunelet
