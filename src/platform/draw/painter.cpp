// The painter itself: its life, its caches' eviction, and drawing a scene and its pictures; the SVG files
// (svg.cpp), textures (textures.cpp), the raster workers (raster_workers.cpp) and texts (text.cpp) have their own.
#include "platform/draw/painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/animator.hpp"
#include "platform/draw/painter_parts.hpp"
#include "platform/font_list.hpp"
#include "platform/host.hpp"

namespace Quillmark::Platform::Draw {

using namespace Detail;

namespace {

void Mix(uint64_t& h, uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
void MixFloat(uint64_t& h, float f) { Mix(h, static_cast<uint64_t>(std::lround(f * 64))); }

}  // namespace

SDL_Rect PixelRect(const Rect& r) {
  const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  const int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

Painter::Painter(SDL_Renderer* renderer, std::filesystem::path assetsRoot)
    : renderer_(renderer), root_(std::move(assetsRoot)) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  // Opaque pictures in the window's own format when it has no alpha (the usual XRGB), so they are copied in as
  // they are; else in plain XRGB, which still tells them apart as opaque.
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_FOURCC(format))
      opaqueFormat_ = format;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    std::fprintf(stderr, "tunelet: text drawing unavailable: %s\n", TTF_GetError());
  } else {
    ttfReady_ = true;
    for (const auto& f : ReadFontList(root_))
      if (IsFile(f)) {
        fontFile_ = f;
        break;
      }
    if (fontFile_.empty())
      std::fprintf(stderr, "tunelet: none of the fonts in %s is here; texts not drawn\n",
                   (root_ / "fonts.list").c_str());
  }
}

Painter::~Painter() {
  DropCaches();
  for (auto& [size, kept] : fonts_)
    if (kept.font) TTF_CloseFont(kept.font);
}

void Painter::DropCaches() {
  for (auto& [key, t] : pictures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  pictures_.clear();
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
}

size_t Painter::Evict(uint64_t keepDraws) {
  const auto stale = [&](uint64_t drawn) { return draws_ - drawn >= keepDraws; };
  size_t gone = 0;
  const auto sweep = [&](auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (!stale(it->second.drawn)) {
        ++it;
        continue;
      }
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = cache.erase(it);
      ++gone;
    }
  };
  sweep(pictures_);
  sweep(texts_);
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (!stale(it->second.drawn)) {
      ++it;
      continue;
    }
    if (it->second.font) TTF_CloseFont(it->second.font);
    it = fonts_.erase(it);
    ++gone;
  }
  return gone;
}

void Painter::SetRasterWorkers(unsigned workers) { rasterWorkers_ = workers; }

size_t Painter::TextureBytes() const {
  size_t bytes = 0;
  for (const auto& [key, t] : pictures_)
    if (t.texture) bytes += size_t{4} * static_cast<size_t>(t.w) * static_cast<size_t>(t.h);
  for (const auto& [key, t] : texts_)
    if (t.texture) bytes += size_t{4} * static_cast<size_t>(t.w) * static_cast<size_t>(t.h);
  return bytes;
}

size_t Painter::TextureCount() const {
  size_t n = 0;
  for (const auto& [key, t] : pictures_) n += t.texture != nullptr;
  for (const auto& [key, t] : texts_) n += t.texture != nullptr;
  return n;
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void Painter::DrawSwatch(Color tint, const SDL_Rect& dst, int w, int h) {
  // Only the corners have a shape: between them every row of an edge, and all of the fill, is the same. So a
  // tile of the four corners with one pixel between is rasterised and drawn in nine pieces, the middle ones
  // stretched: the same pixels as the whole tile, for 0.3 MB and a millisecond where a panel across a 4K screen
  // took 13 MB and tens of milliseconds to rasterise.
  const int radius = std::max(2, std::min(w, h) / 6);
  const int corner = radius + 2;  // the arc and the outline's outer half
  const int tileW = w > 2 * corner + 1 ? 2 * corner + 1 : w, tileH = h > 2 * corner + 1 ? 2 * corner + 1 : h;
  SDL_Texture* t = Swatch(tint, tileW, tileH, radius);
  if (!t) return;
  if (tileW == w && tileH == h) {
    SDL_RenderCopy(renderer_, t, nullptr, &dst);
    return;
  }
  // Where a piece's edges fall, in the tile and in the whole tile's size; then in `dst`, which a flourish may
  // have stretched.
  const auto cuts = [](int tile, int whole, int c, int(&src)[4], int(&full)[4]) {
    if (tile == whole) {
      src[0] = full[0] = 0;
      src[1] = src[2] = full[1] = full[2] = whole / 2;
      src[3] = full[3] = whole;
      return;
    }
    src[0] = full[0] = 0;
    src[1] = full[1] = c;
    src[2] = c + 1;
    full[2] = whole - c;
    src[3] = tile;
    full[3] = whole;
  };
  int sx[4], fx[4], sy[4], fy[4];
  cuts(tileW, w, corner, sx, fx);
  cuts(tileH, h, corner, sy, fy);
  const auto at = [](int full, int whole, int start, int length) {
    return start + static_cast<int>(std::lround(static_cast<double>(full) * length / whole));
  };
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      const int x0 = at(fx[col], w, dst.x, dst.w), x1 = at(fx[col + 1], w, dst.x, dst.w);
      const int y0 = at(fy[row], h, dst.y, dst.h), y1 = at(fy[row + 1], h, dst.y, dst.h);
      const SDL_Rect to{x0, y0, x1 - x0, y1 - y0};
      if (src.w > 0 && src.h > 0 && to.w > 0 && to.h > 0) SDL_RenderCopy(renderer_, t, &src, &to);
    }
}

int Painter::BackdropShrink() const { return density_ >= kDenseScale ? 4 : 2; }

bool Painter::DrawPicture(const std::string& resourcePath, const SDL_Rect& dst, Color tint, bool keepAspect,
                          SDL_Point size) {
  if (dst.w <= 0 || dst.h <= 0) return true;
  if (size.x <= 0 || size.y <= 0) size = {dst.w, dst.h};
  // The size it covers at its own shape; a soft one may be rasterised smaller and stretched over it.
  int w = size.x, h = size.y;
  if (keepAspect) Fitted(resourcePath, w, h);
  SDL_Texture* t = Picture(resourcePath, w, h);
  if (!t) return false;
  SDL_SetTextureColorMod(t, Channel(tint.r), Channel(tint.g), Channel(tint.b));
  SDL_SetTextureAlphaMod(t, Channel(tint.a));
  SetBlend(t, Channel(tint.a));
  SDL_Rect at = dst;
  if (keepAspect) {
    // Its own shape inside the rasterised size, grown or shrunk with `dst` as a flourish stretches it.
    w = static_cast<int>(std::lround(static_cast<double>(w) * dst.w / size.x));
    h = static_cast<int>(std::lround(static_cast<double>(h) * dst.h / size.y));
    at = {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
  }
  SDL_RenderCopy(renderer_, t, nullptr, &at);
  return true;
}

void Painter::FillRect(const SDL_Rect& dst, Color color) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a));
  SDL_RenderFillRect(renderer_, &dst);
}

void Painter::DrawImage(const Image& image, const SDL_Rect& dst, SDL_Point size, float opacity) {
  Color color = image.color;
  color.a *= opacity;
  if (image.sprite && !image.sprite->path.empty() &&
      DrawPicture(image.sprite->path, dst, color, image.preserveAspect, size))
    return;
  Color tint = image.sprite ? image.sprite->tint : Color{};
  tint = {tint.r * color.r, tint.g * color.g, tint.b * color.b, tint.a * color.a};
  // A see-through stand-in draws nothing, outline included.
  if (dst.w <= 0 || dst.h <= 0 || size.x <= 0 || size.y <= 0 || tint.a <= 0) return;
  DrawSwatch(tint, dst, size.x, size.y);
}

void Painter::DrawScene(const Scene& scene, const LayoutTransform& layout,
                        const std::function<void()>& underDialogs) {
  ++draws_;
  SDL_SetRenderDrawColor(renderer_, kBackgroundColor.r, kBackgroundColor.g, kBackgroundColor.b, 255);
  SDL_RenderClear(renderer_);
  // The backdrop covers the whole target, margins included, so no size shows bars. It is only soft gradients,
  // so it is rasterised at half size (a quarter on a dense screen) and smoothly stretched: a fraction of the
  // memory, no visible difference. It is opaque, so it is copied in without blending.
  density_ = layout.scale;
  // Compared first: a copy only when the scene named other pictures, so a steady frame allocates nothing.
  if (const PictureRoles& roles = scene.host().resources().pictureRoles(); roles != roles_) roles_ = roles;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  Prepare(scene, layout, w, h);
  if (SDL_Texture* backdrop = roles_.backdrop.empty() ? nullptr
                                                      : Picture(roles_.backdrop, std::max(1, w / BackdropShrink()),
                                                                std::max(1, h / BackdropShrink()))) {
    SDL_SetTextureScaleMode(backdrop, SDL_ScaleModeLinear);
    SetBlend(backdrop, 255);
    const SDL_Rect all{0, 0, w, h};
    SDL_RenderCopy(renderer_, backdrop, nullptr, &all);
  }
  // Where things are drawn, and how opaque, follows their animators' moves and their flourishes (animator.hpp);
  // a picture keeps the size its pose gives it and is stretched over a flourish's.
  const double time = scene.host().clock().time;
  bool underDrawn = !underDialogs;
  for (const Graphic* g : DrawList(scene)) {
    if (!underDrawn && SortOrderOf(g->GetObject()) >= Canvas::kMaxSortOrder) {
      underDialogs();
      underDrawn = true;
    }
    const SDL_Rect dst = PixelRect(layout.ToWindow(DrawnRect(g->GetObject(), time)));
    const float opacity = DrawnOpacity(g->GetObject(), time);
    if (opacity <= 0) continue;
    if (const auto* image = dynamic_cast<const Image*>(g)) {
      const SDL_Rect posed = PixelRect(layout.ToWindow(PoseRect(g->GetObject(), time)));
      DrawImage(*image, dst, {posed.w, posed.h}, opacity);
    } else if (const auto* text = dynamic_cast<const Text*>(g)) {
      DrawText(text->text, text->fontSize * layout.scale, text->color, dst, opacity, text->wrap);
    }
  }
  if (!underDrawn) underDialogs();
}

uint64_t Painter::Signature(const Scene& scene, const LayoutTransform& layout) {
  uint64_t h = 1469598103934665603ull;
  MixFloat(h, layout.scale);
  MixFloat(h, layout.offsetX);
  MixFloat(h, layout.offsetY);
  const double time = scene.host().clock().time;
  for (const Graphic* g : DrawList(scene)) {
    Mix(h, reinterpret_cast<uintptr_t>(g));
    Mix(h, Packed(g->color));
    MixFloat(h, DrawnOpacity(g->GetObject(), time) * 4);
    const Rect r = DrawnRect(g->GetObject(), time);
    MixFloat(h, r.x);
    MixFloat(h, r.y);
    MixFloat(h, r.w);
    MixFloat(h, r.h);
    if (const auto* image = dynamic_cast<const Image*>(g)) {
      Mix(h, reinterpret_cast<uintptr_t>(image->sprite.get()));
      Mix(h, image->preserveAspect);
    } else if (const auto* text = dynamic_cast<const Text*>(g)) {
      Mix(h, std::hash<std::string>{}(text->text));
      MixFloat(h, text->fontSize);
      Mix(h, text->wrap);
    }
  }
  return h;
}

}  // namespace Quillmark::Platform::Draw
