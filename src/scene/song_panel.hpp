// The song panel's content: a backdrop and the 26 tune buttons, each with its picture and its title, all on
// screen at once. Where the buttons go is the screen layout's to say (screen_layout.hpp).
#pragma once

#include <functional>
#include <string>

#include "platform/geometry.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet {

// Where a tune button's picture and title go on a button of `button`'s size (layout pixels): the picture over
// the title, or beside it on a button much wider than tall (an upright screen's), where two lines under the
// picture would leave the words too small to read.
struct TuneButtonParts {
  Platform::Placement picture, title;
};
TuneButtonParts ArrangeTuneButton(Platform::Vec2 button);

// The one size every tune title is set in on buttons of `button`'s size: the largest at which each title fits in
// at most two lines of whole words inside its title area, with a little room to spare.
float TuneTitleSize(Platform::Vec2 button);

// Fills `panel`, which carries the PanelSongs component, with the tune buttons in book order, its only children;
// each button's click calls SongsPress with the button's own object. The backdrop covers the panel so taps between
// buttons reach nothing beneath it. `picture` gives each tune's picture by the tune's field name.
void BuildSongPanel(Platform::Object& panel, Platform::SpriteRef backdrop, Platform::SpriteRef button,
                    const std::function<Platform::SpriteRef(const std::string& tune)>& picture);

}  // namespace Quillmark::Tunelet
