#include "platform/draw/screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"

namespace Quillmark::Platform::Draw {

bool SaveScreenshot(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                    const AdsView& ads, const std::string& file, std::string* error) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    *error = SDL_GetError();
    return false;
  }
  bool ok = false;
  if (SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface)) {
    {
      Painter painter(renderer, assetsRoot);
      DrawScreen(painter, scene, ScreenFrame::For(width, height, ads.on, ads.edge), ads);
      SDL_RenderFlush(renderer);
    }
    SDL_DestroyRenderer(renderer);
    ok = IMG_SavePNG(surface, file.c_str()) == 0;
    if (!ok) *error = SDL_GetError();
  } else {
    *error = SDL_GetError();
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace Quillmark::Platform::Draw
