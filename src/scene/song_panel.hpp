// The song panel's content: a backdrop and the 26 tune buttons, each with its title, all on screen at once.
#pragma once

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet {

// Fills `panel`, which carries the PanelSongs component, with the tune buttons; each button's click calls
// SongsPress with the button's own object. The backdrop covers the panel so taps between buttons reach nothing
// beneath it.
void BuildSongPanel(Platform::Object& panel, Platform::SpriteRef backdrop, Platform::SpriteRef button);

}  // namespace Quillmark::Tunelet
