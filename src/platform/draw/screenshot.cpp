#include "platform/draw/screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <functional>

#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"

namespace Quillmark::Platform::Draw {

namespace {

// Draws the screen once on an offscreen surface, the painter first set up by `setup`, then hands the surface to
// `done`. False with `error` set when there is no surface or renderer to draw on, or `done` says so.
bool DrawOffscreen(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                   const AdsView& ads, const std::function<void(Painter&)>& setup,
                   const std::function<bool(SDL_Surface*)>& done, std::string* error) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    *error = SDL_GetError();
    return false;
  }
  bool ok = false;
  if (SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface)) {
    {
      Painter painter(renderer, assetsRoot);
      if (setup) setup(painter);
      DrawScreen(painter, scene, ScreenFrame::For(width, height, ads.on, ads.edge), ads);
      SDL_RenderFlush(renderer);
    }
    SDL_DestroyRenderer(renderer);
    ok = done(surface);
    if (!ok) *error = SDL_GetError();
  } else {
    *error = SDL_GetError();
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace

bool SaveScreenshot(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                    const AdsView& ads, const std::string& file, std::string* error) {
  return DrawOffscreen(
      scene, assetsRoot, width, height, ads, {}, [&](SDL_Surface* s) { return IMG_SavePNG(s, file.c_str()) == 0; },
      error);
}

bool KeepScreenPictures(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                        const AdsView& ads, const std::filesystem::path& folder, std::string* error) {
  return DrawOffscreen(
      scene, assetsRoot, width, height, ads, [&](Painter& painter) { painter.UsePictureCache(folder); },
      [](SDL_Surface*) { return true; }, error);
}

}  // namespace Quillmark::Platform::Draw
