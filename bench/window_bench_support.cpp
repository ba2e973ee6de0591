/*
 * Makes mouse, Escape and window-close events and puts them on SDL's own queue, so the window's
 * event loop meets them as it would real input. It also turns a command-line word into a way of
 * resting the sound device.
 */
#include "window_bench_support.hpp"

namespace tunelet_window_bench {

void Push(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  } else if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  }
  // SDL copies the event into its queue, so a local one is enough.
  SDL_PushEvent(&e);
}

void PushKey(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&e);
}
void PushClose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

AudioRest RestNamed(const std::string& name) {
  // An unknown name gives Keep, just as "keep" does.
  return name == "pause"   ? AudioRest::Pause
         : name == "close" ? AudioRest::Close
         : name == "quiet" ? AudioRest::Quiet
         : name == "auto"  ? AudioRest::Auto
                           : AudioRest::Keep;
}

}  // namespace tunelet_window_bench
