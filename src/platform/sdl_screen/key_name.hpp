// How a backend built on SDL names a computer key for the input phase (InputEvent::key), the same in the window
// and on the page.
#pragma once

#include <SDL.h>

#include <cctype>
#include <string>

namespace Quillmark::Platform::Sdl {

// Letters by where the key lies, not by what the layout prints on it, so the home row plays the keyboard on any
// layout; other keys by what they mean.
inline std::string KeyName(const SDL_Keysym& keysym) {
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z)
    return std::string(1, static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A)));
  switch (keysym.sym) {
    case SDLK_ESCAPE: return "escape";
    case SDLK_AC_BACK: return "back";
    case SDLK_SPACE: return "space";
    default: break;
  }
  std::string name = SDL_GetKeyName(keysym.sym);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace Quillmark::Platform::Sdl
