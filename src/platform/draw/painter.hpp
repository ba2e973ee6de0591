// Draws a scene with an SDL renderer: every shown graphic in draw-list order, pictures rasterised from their SVG
// at the exact pixel size they cover (so never blurry), texts in Andika (DejaVu Sans when it is missing).
// Rasterised pictures and texts are kept until the window size changes.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "platform/layout.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform::Draw {

// Behind and around the layout: the backdrop's own colour, so the letterbox reads as part of the picture.
inline constexpr SDL_Color kBackgroundColor{255, 236, 222, 255};

class Painter {
 public:
  Painter(SDL_Renderer* renderer, std::filesystem::path assetsRoot);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears the whole target, then draws the backdrop and the scene through `layout`.
  void DrawScene(const Scene& scene, const LayoutTransform& layout);
  // A picture by resource path (without extension) stretched over `dst`, or with `keepAspect` as large as fits
  // and centred in it; false when there is none. It is rasterised at `size` when given (both above 0), else at
  // the size of `dst`.
  bool DrawPicture(const std::string& resourcePath, const SDL_Rect& dst, Color tint = {}, bool keepAspect = false,
                   SDL_Point size = {});
  // Text centred in `dst`, shrunk to fit its width; with `wrap`, broken into centred lines at its width instead.
  void DrawText(const std::string& text, float pixelSize, Color color, const SDL_Rect& dst, float opacity = 1,
                bool wrap = false);
  // A plain rectangle in `color`.
  void FillRect(const SDL_Rect& dst, Color color);
  // Forgets every rasterised picture and text (sizes change with the window).
  void DropCaches();

  // A signature of what DrawScene would show: equal signatures draw equal pixels, so a frame that leaves it
  // unchanged needs no redraw.
  static uint64_t Signature(const Scene& scene, const LayoutTransform& layout);

 private:
  SDL_Texture* Picture(const std::string& resourcePath, int w, int h, bool keepAspect = false);
  SDL_Texture* Swatch(Color tint, int w, int h);
  TTF_Font* Font(int pixelSize);
  void DrawImage(const Image& image, const SDL_Rect& dst, SDL_Point size, float opacity);

  SDL_Renderer* renderer_;
  std::filesystem::path root_;
  std::filesystem::path fontFile_;
  bool ttfReady_ = false;
  std::map<std::tuple<std::string, int, int, bool>, SDL_Texture*> pictures_;  // null: no such picture
  std::map<std::string, std::string> svgTexts_;                               // each picture's file, read once
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  std::map<std::tuple<std::string, int, uint32_t, int>, TextTexture> texts_;  // wrap width, or -1
  std::map<int, TTF_Font*> fonts_;
};

SDL_Rect PixelRect(const Rect& r);

}  // namespace Quillmark::Platform::Draw
