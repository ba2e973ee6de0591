// The application shell: keeps the screen awake while the app runs, quits on the back key or the window's close
// request unless the child lock is on (it times the way out then), and offers the click sound to controls that have
// no sound of their own.
#pragma once

#include "platform/scene.hpp"

namespace Quillmark::Tunelet {

namespace Audio {
class AudioEffects;
}
class ChildLock;
namespace UI {
class InstrumentsPanel;
}

class AppController : public Platform::Component {
 public:
  Platform::Ref<Audio::AudioEffects> audioEffects;
  Platform::ObjectRef panelSongs;                       // read by nothing here
  Platform::Ref<UI::InstrumentsPanel> instrumentPanel;  // read by nothing here
  Platform::Ref<ChildLock> childLock;                   // none: nothing is locked

  void OnSceneStart() override;  // screen sleep time-out: never
  void OnFrame() override;       // back key, close request: quit at once, nothing saved first
  void PlayIconClick();
};

}  // namespace Quillmark::Tunelet
