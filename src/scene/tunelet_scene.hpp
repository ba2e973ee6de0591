// The one screen of Tunelet, built in code: every object, named after the field that refers to it, every
// reference set and every control bound. Nothing else in the program creates scene content, voices aside.
#pragma once

#include "platform/host.hpp"

namespace Quillmark::Tunelet {

namespace Audio {
class AudioEffects;
class InstrumentNotes;
class PlayNotes;
}  // namespace Audio
namespace UI {
class InstrumentsPanel;
class PanelNotes;
class PanelSongs;
class TopPanel;
}  // namespace UI
class AppController;

// Where the scene put its components, for the automation and the tests; each may be empty if it is destroyed.
struct SceneRefs {
  Platform::Ref<AppController> appController;
  Platform::Ref<Audio::AudioEffects> audioEffects;
  Platform::Ref<Audio::InstrumentNotes> instrumentNotes;
  Platform::Ref<Audio::PlayNotes> playNotes;
  Platform::Ref<UI::PanelNotes> panelNotes;
  Platform::Ref<UI::TopPanel> topPanel;
  Platform::Ref<UI::InstrumentsPanel> instrumentsPanel;
  Platform::Ref<UI::PanelSongs> panelSongs;
  Platform::ObjectRef notesContainer;
};

// Resource path of the voice template registered by BuildScene.
inline constexpr const char* kVoiceTemplatePath = "templates/MusicNote";

// Loads the one scene into the host's scene (Load) and returns where its parts are.
SceneRefs BuildScene(Platform::Host& host);

}  // namespace Quillmark::Tunelet
