// The one screen of Tunelet, built in code: every object, named after the field that refers to it, every
// reference set and every control bound. Nothing outside this folder creates scene content, voices and the
// kit's dialogs aside.
#pragma once

#include <filesystem>
#include <string>

#include "platform/host.hpp"

class PanelPrivacy;
class PanelPrivacySettings;
class PlatformHelper;

namespace Quillmark::Tunelet {

namespace Audio {
class AudioEffects;
class InstrumentNotes;
class PlayNotes;
}  // namespace Audio
namespace UI {
class InstrumentsPanel;
class PanelInfo;
class PanelNotes;
class PanelSongs;
class TopPanel;
}  // namespace UI
class AppController;
class ChildLock;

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
  Platform::Ref<UI::PanelInfo> panelInfo;
  Platform::Ref<PanelPrivacy> panelPrivacy;
  Platform::Ref<PanelPrivacySettings> panelPrivacySettings;
  Platform::Ref<PlatformHelper> platformHelper;
  Platform::Ref<ChildLock> childLock;
};

// Where the panels over the play surface draw: above it, below the dialogs (Canvas::kMaxSortOrder).
inline constexpr int kPanelsSortOrder = 10;

// The privacy policy page shipped with the app, as a file address under `assetsRoot` (made absolute and
// percent-encoded, so any folder name gives an address the link gate takes).
std::string PrivacyPageUrl(const std::filesystem::path& assetsRoot);

// This build's version text: the project's version and, built from a checkout, what it was built from.
const char* BuildVersion();

// Resource path of the voice template registered by BuildScene.
inline constexpr const char* kVoiceTemplatePath = "templates/MusicNote";

// Loads the one scene into the host's scene (Load) and returns where its parts are.
SceneRefs BuildScene(Platform::Host& host);

}  // namespace Quillmark::Tunelet
