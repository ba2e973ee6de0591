// The song panel's content: a backdrop and the 26 tune buttons, each with its picture and its title, all on
// screen at once. Where the buttons go is the screen layout's to say (screen_layout.hpp).
#pragma once

#include <functional>
#include <string>

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet {

// The title of every tune button is set in this one size, broken into two lines where it needs them.
inline constexpr float kTuneTitleSize = 15;

// Fills `panel`, which carries the PanelSongs component, with the tune buttons in book order, its only children;
// each button's click calls SongsPress with the button's own object. The backdrop covers the panel so taps between
// buttons reach nothing beneath it. `picture` gives each tune's picture by the tune's field name.
void BuildSongPanel(Platform::Object& panel, Platform::SpriteRef backdrop, Platform::SpriteRef button,
                    const std::function<Platform::SpriteRef(const std::string& tune)>& picture);

}  // namespace Quillmark::Tunelet
