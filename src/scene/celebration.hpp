// The confetti of the end of a tune: its pool, made once under the object it flies over.
#pragma once

#include "platform/scene.hpp"
#include "ui/celebration.hpp"

namespace Quillmark::Tunelet {

// Adds to `over` (the keyboard) a hidden child filling it, carrying the Celebration, with a few dozen small
// coloured pieces and a big smiling star, none of which takes the pointer, so keys stay playable while it flies.
// Drawn after what `over` already holds, so build it after the keys.
UI::Celebration& BuildCelebration(Platform::Object& over);

}  // namespace Quillmark::Tunelet
