// The application shell: keeps the screen awake while the app runs, quits on the back key, and offers the click
// sound to controls that have no sound of their own.
#pragma once

#include "platform/scene.hpp"

namespace Quillmark::Tunelet {

namespace Audio {
class AudioEffects;
}
namespace UI {
class InstrumentsPanel;
}

class AppController : public Platform::Component {
 public:
  Platform::Ref<Audio::AudioEffects> audioEffects;
  Platform::ObjectRef panelSongs;                       // read by nothing here
  Platform::Ref<UI::InstrumentsPanel> instrumentPanel;  // read by nothing here

  void OnSceneStart() override;  // screen sleep time-out: never
  void OnFrame() override;       // back key: quit at once, nothing saved first
  void PlayIconClick();
};

}  // namespace Quillmark::Tunelet
