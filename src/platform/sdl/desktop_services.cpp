/*
 * Hands a link to the desktop through SDL; a failure is only printed, not returned.
 */
#include "platform/sdl/desktop_services.hpp"

#include <cstdio>

namespace Quillmark::Platform::Sdl {

void DesktopAppServices::OpenURL(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0)
    std::fprintf(stderr, "tunelet: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

}  // namespace Quillmark::Platform::Sdl
