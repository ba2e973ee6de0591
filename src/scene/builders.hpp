// The scene's builders, one a part of the screen, and what they hand to the wiring step: tunelet_scene.cpp calls
// them in the order the objects must be created, then joins the parts. Each part's look and contents are its
// builder's alone, so a panel changes in one place.
#pragma once

#include <string>

#include "platform/geometry.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"
#include "scene/look.hpp"

class PanelPrivacy;
class PlatformHelper;

namespace Quillmark::Tunelet {

namespace Audio {
class AudioEffects;
class InstrumentNotes;
class PlayNotes;
}  // namespace Audio
namespace UI {
class Celebration;
class InstrumentsPanel;
class PanelInfo;
class PanelNotes;
class PanelSongs;
class TopPanel;
}  // namespace UI
class AppController;
class ChildLock;
class ScreenLayout;

namespace Builders {

// What the builders make, for the wiring step and the caller: every part the others refer to.
// What the builders below make, for the wiring step and the caller: every part the others refer to.
struct Parts {
  PlatformHelper* platformHelper = nullptr;
  Platform::Object* fxObject = nullptr;
  Audio::AudioEffects* fx = nullptr;
  AppController* app = nullptr;
  Audio::InstrumentNotes* bank = nullptr;
  Audio::PlayNotes* playNotes = nullptr;
  Platform::Object* notesContainer = nullptr;
  UI::TopPanel* topPanel = nullptr;
  UI::InstrumentsPanel* instrumentsPanel = nullptr;
  Platform::Object* songs = nullptr;
  UI::PanelSongs* panelSongs = nullptr;
  UI::PanelNotes* panelNotes = nullptr;
  UI::Celebration* celebration = nullptr;
  UI::PanelInfo* panelInfo = nullptr;
  PanelPrivacy* panelPrivacy = nullptr;
  Platform::Ref<ChildLock> childLock;
};

// The play surface, on the main canvas: the mode bar, the instruments, the song panel (hidden until Learn A Tune)
// and the keyboard (play_surface.cpp). Each records its objects with `screen`, which places them.
void BuildModeBar(Platform::Scene& scene, Platform::Object* canvas, const Look::SpriteMaker& sprite,
                  ScreenLayout& screen, Parts& parts);
void BuildInstruments(Platform::Scene& scene, Platform::Object* canvas, const Look::SpriteMaker& sprite,
                      ScreenLayout& screen, Parts& parts);
void BuildSongs(Platform::Scene& scene, Platform::Object* canvas, const Look::SpriteMaker& sprite,
                ScreenLayout& screen, Parts& parts);
void BuildKeyboard(Platform::Scene& scene, Platform::Object* canvas, const Look::SpriteMaker& sprite,
                   ScreenLayout& screen, Parts& parts);

// The grown-ups' corner on its own layer: the information and privacy panels and the child lock with its switch
// (grown_ups_corner.cpp). Needs parts.app.
void BuildGrownUpsCorner(Platform::Scene& scene, const Look::SpriteMaker& sprite, ScreenLayout& screen,
                         Parts& parts);

// Building blocks the builders share.
Platform::Object& Box(Platform::Scene& scene, const std::string& name, Platform::Object* parent, float x, float y,
                      float w, float h);
Platform::Text& Label(Platform::Scene& scene, const std::string& name, Platform::Object* parent,
                      const std::string& text, float size);
// A row of the grown-ups' corner, `height` high at `place` in `parent`: a switch on the left (`name`Switch, a
// picture that takes the click, which the caller binds) and, on the right, its heading and what it does. Its
// objects are `name`Row, `name`Switch, `name`Heading and `name`Explanation.
Platform::Object& SwitchRow(Platform::Scene& scene, const std::string& name, Platform::Object* parent,
                            Platform::Placement place, float height, const std::string& heading,
                            const std::string& explanation);

}  // namespace Builders

}  // namespace Quillmark::Tunelet
