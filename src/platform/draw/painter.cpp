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
uint64_t Mixed(uint64_t a, uint64_t b) {
  Mix(a, b);
  return a;
}
uint64_t Hashed(const std::string& s, int w, int h) {
  uint64_t k = std::hash<std::string>{}(s);
  Mix(k, static_cast<uint64_t>(w));
  Mix(k, static_cast<uint64_t>(h));
  return k;
}

// A frame that draws again at least this share of the screen, two frames running, is a part moving over much:
// what lies beneath it is kept as a layer and copied in, not drawn again.
constexpr double kBroadShare = 0.25;
// A layer no frame used for this many frames is let go of.
constexpr int kLayerKeptFrames = 30;
// The ops every frame starts with (the clear and the backdrop): a layer of no more than these is no gain.
constexpr size_t kBaseOps = 2;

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
  // A software target is memory that keeps the last frame; a GPU's back buffer holds nothing after a present.
  damageDrawing_ = software_;
  // Opaque pictures in the window's own format when it has no alpha (the usual XRGB), so they are copied in as
  // they are; else in plain XRGB, which still tells them apart as opaque.
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_FOURCC(format))
      opaqueFormat_ = format;
    targetFormat_ = format;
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
  // The last frame's ops name textures about to go: the next frame is drawn whole.
  lastOps_.clear();
  drawWhole_ = true;
  DropLayer();
  if (wholeBackdrop_) SDL_DestroyTexture(wholeBackdrop_);
  wholeBackdrop_ = nullptr;
  for (auto& [key, t] : pictures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  pictures_.clear();
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
  for (auto& [key, t] : stretched_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  stretched_.clear();
  swatchLines_.clear();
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
  sweep(stretched_);
  for (auto it = swatchLines_.begin(); it != swatchLines_.end();)
    it = pictures_.count(it->first) ? std::next(it) : swatchLines_.erase(it);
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
  for (const auto& [key, t] : stretched_)
    if (t.texture) bytes += size_t{4} * static_cast<size_t>(t.w) * static_cast<size_t>(t.h);
  int w = 0, h = 0;
  if (layer_ && SDL_QueryTexture(layer_, nullptr, nullptr, &w, &h) == 0)
    bytes += size_t{4} * static_cast<size_t>(w) * static_cast<size_t>(h);
  if (wholeBackdrop_)
    bytes += size_t{4} * static_cast<size_t>(wholeBackdropW_) * static_cast<size_t>(wholeBackdropH_);
  return bytes;
}

size_t Painter::TextureCount() const {
  size_t n = 0;
  for (const auto& [key, t] : pictures_) n += t.texture != nullptr;
  for (const auto& [key, t] : texts_) n += t.texture != nullptr;
  for (const auto& [key, t] : stretched_) n += t.texture != nullptr;
  return n + (layer_ != nullptr) + (wholeBackdrop_ != nullptr);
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
  const SwatchLines* lines = nullptr;
  SDL_Texture* t = Swatch(tint, tileW, tileH, radius, &lines);
  if (!t) return;
  if (!owner_) piece_ = 0;
  uint64_t key = Packed(tint);
  Mix(key, static_cast<uint64_t>(w));
  Mix(key, static_cast<uint64_t>(h));
  if (tileW == w && tileH == h) {
    Copy(t, nullptr, dst, key);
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
      if (src.w <= 0 || src.h <= 0 || to.w <= 0 || to.h <= 0) continue;
      // Between the corners a piece is lines of one colour each (the middle a single one): filled, not
      // stretched from a pixel wide strip. A dialog's dimming covers the whole window, where a stretched,
      // blended copy costs many times a fill.
      const bool filled =
          lines && static_cast<int>(lines->column.size()) == tileH &&
          static_cast<int>(lines->row.size()) == tileW &&
          ((row != 1 && col == 1 && src.w == 1 && FillLines(lines->column, src.y, src.y + src.h, to, true)) ||
           (row == 1 && col != 1 && src.h == 1 && FillLines(lines->row, src.x, src.x + src.w, to, false)) ||
           (row == 1 && col == 1 && src.w == 1 && src.h == 1 &&
            FillLines(lines->column, src.y, src.y + 1, to, true)));
      if (!filled) Copy(t, &src, to, key);
    }
}

bool Painter::FillLines(const std::vector<SDL_Color>& line, int from, int to, const SDL_Rect& dst,
                        bool acrossRows) {
  const int along = acrossRows ? dst.h : dst.w;
  if (to - from != along && to - from != 1) return false;
  const auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (int i = from; i < to;) {
    int j = i + 1;
    while (j < to && same(line[static_cast<size_t>(j)], line[static_cast<size_t>(i)])) ++j;
    SDL_Color c = line[static_cast<size_t>(i)];
    const int start = i - from, length = to - from == 1 ? along : j - i;
    const SDL_Rect part =
        acrossRows ? SDL_Rect{dst.x, dst.y + start, dst.w, length} : SDL_Rect{dst.x + start, dst.y, length, dst.h};
    if (c.a > 0) FillPixel(part, c, (static_cast<uint64_t>(c.r) << 24) | (c.g << 16) | (c.b << 8) | c.a);
    i = j;
  }
  return true;
}

void Painter::FillPixel(const SDL_Rect& dst, SDL_Color color, uint64_t key, SDL_BlendMode blend) {
  DrawOp op;
  op.dst = dst;
  op.color = color;
  op.blend = blend;
  Emit(op, key);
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
  const Cached* found = lastPicture_;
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
  if (!owner_) piece_ = 0;
  if (found && found->uniform) {
    // One colour all over: a fill of it, tinted, costs a fraction of a blended copy the size of the window.
    const SDL_Color c = found->colour;
    const SDL_Color tinted{static_cast<Uint8>((c.r * Channel(tint.r) + 127) / 255),
                           static_cast<Uint8>((c.g * Channel(tint.g) + 127) / 255),
                           static_cast<Uint8>((c.b * Channel(tint.b) + 127) / 255),
                           static_cast<Uint8>((c.a * Channel(tint.a) + 127) / 255)};
    if (tinted.a > 0)
      FillPixel(at, tinted, Hashed(resourcePath, w, h), tinted.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return true;
  }
  Copy(t, nullptr, at, Hashed(resourcePath, w, h));
  return true;
}

void Painter::FillRect(const SDL_Rect& dst, Color color) {
  if (!owner_) piece_ = 0;
  FillPixel(dst, {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)}, Packed(color));
}

void Painter::Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_Rect& dst, uint64_t key) {
  DrawOp op;
  op.texture = t;
  if (src) op.src = *src;
  op.dst = dst;
  SDL_QueryTexture(t, nullptr, nullptr, &op.texW, &op.texH);
  SDL_GetTextureColorMod(t, &op.color.r, &op.color.g, &op.color.b);
  SDL_GetTextureAlphaMod(t, &op.color.a);
  SDL_GetTextureBlendMode(t, &op.blend);
  SDL_GetTextureScaleMode(t, &op.scale);
  Emit(op, key);
}

void Painter::Emit(DrawOp op, uint64_t key) {
  op.look = key;
  op.id = Mixed(owner_ ? owner_ : key, piece_++);
  if (recording_ && op.Stretched() && op.blend == SDL_BLENDMODE_NONE) StretchOnce(op);
  if (recording_)
    ops_.push_back(op);
  else
    Replay(op);
}

void Painter::StretchOnce(DrawOp& op) {
  // Moving: the same op as the last frame's at the same place in the list, at the same size elsewhere.
  const size_t at = ops_.size();
  if (at >= lastOps_.size()) return;
  const DrawOp& last = lastOps_[at];
  if (last.id != op.id || last.look != op.look || last.dst.w != op.dst.w || last.dst.h != op.dst.h ||
      (last.dst.x == op.dst.x && last.dst.y == op.dst.y) || op.src.w != 0)
    return;
  const std::tuple<uint64_t, int, int> key{op.look, op.dst.w, op.dst.h};
  auto it = stretched_.find(key);
  if (it == stretched_.end()) {
    Uint32 format = 0;
    SDL_QueryTexture(op.texture, &format, nullptr, nullptr, nullptr);
    Cached made;
    made.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, op.dst.w, op.dst.h);
    if (made.texture && SDL_SetRenderTarget(renderer_, made.texture) == 0) {
      SDL_RenderSetClipRect(renderer_, nullptr);
      DrawOp whole = op;
      whole.dst = {0, 0, op.dst.w, op.dst.h};
      Replay(whole);
      SDL_SetRenderTarget(renderer_, nullptr);
      made.w = op.dst.w;
      made.h = op.dst.h;
    } else if (made.texture) {
      SDL_DestroyTexture(made.texture);
      made.texture = nullptr;
    }
    it = stretched_.emplace(key, made).first;
  }
  it->second.drawn = draws_;
  if (!it->second.texture) return;
  op.texture = it->second.texture;
  op.texW = it->second.w;
  op.texH = it->second.h;
  op.scale = SDL_ScaleModeNearest;
}

void Painter::Replay(const DrawOp& op) {
  if (!op.texture) {
    SDL_SetRenderDrawBlendMode(renderer_, op.blend);
    SDL_SetRenderDrawColor(renderer_, op.color.r, op.color.g, op.color.b, op.color.a);
    SDL_RenderFillRect(renderer_, &op.dst);
    return;
  }
  SDL_SetTextureBlendMode(op.texture, op.blend);
  SDL_SetTextureScaleMode(op.texture, op.scale);
  SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
  SDL_SetTextureAlphaMod(op.texture, op.color.a);
  SDL_RenderCopy(renderer_, op.texture, op.src.w ? &op.src : nullptr, &op.dst);
}

void Painter::SetDamageDrawing(bool on) {
  damageDrawing_ = on;
  drawWhole_ = true;
  if (!on) DropLayer();
}

void Painter::BeginFrame() {
  recording_ = true;
  ops_.clear();
  owner_ = 0;
  piece_ = 0;
}

uint64_t Painter::PrefixSignature(size_t count) const {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < count && i < ops_.size(); ++i) {
    const DrawOp& op = ops_[i];
    Mix(h, op.id);
    Mix(h, op.look);
    Mix(h, reinterpret_cast<uintptr_t>(op.texture));
    Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(op.dst.x)) << 32) | static_cast<uint32_t>(op.dst.y));
    Mix(h, (static_cast<uint64_t>(static_cast<uint32_t>(op.dst.w)) << 32) | static_cast<uint32_t>(op.dst.h));
    Mix(h, (static_cast<uint64_t>(op.color.r) << 24) | (op.color.g << 16) | (op.color.b << 8) | op.color.a);
    Mix(h, static_cast<uint64_t>(op.blend));
  }
  return h;
}

void Painter::DropLayer() {
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = nullptr;
  layerOps_ = 0;
  layerUnused_ = 0;
}

void Painter::KeepLayer(size_t ops, int w, int h) {
  int lw = 0, lh = 0;
  if (layer_ && (SDL_QueryTexture(layer_, nullptr, nullptr, &lw, &lh) != 0 || lw != w || lh != h)) DropLayer();
  if (!layer_) layer_ = SDL_CreateTexture(renderer_, targetFormat_, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!layer_ || SDL_SetRenderTarget(renderer_, layer_) != 0) {
    DropLayer();
    return;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  for (size_t i = 0; i < ops; ++i) Replay(ops_[i]);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
  layerOps_ = ops;
  layerSignature_ = PrefixSignature(ops);
}

void Painter::EndFrame() {
  recording_ = false;
  owner_ = 0;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const SDL_Rect screen{0, 0, w, h};
  const bool sameScreen = screen.w == lastScreen_.w && screen.h == lastScreen_.h;
  if (!damageDrawing_ || drawWhole_ || !sameScreen) {
    damage_.rects.assign(1, screen);
    damage_.whole = true;
    damage_.firstChanged = 0;
  } else {
    FindDamage(lastOps_, ops_, screen, damage_, scratch_);
  }
  drawWhole_ = false;
  lastScreen_ = screen;
  const double screenArea = static_cast<double>(w) * h;
  const bool broad = damageDrawing_ && !damage_.rects.empty() &&
                     static_cast<double>(damage_.Area()) >= kBroadShare * screenArea &&
                     damage_.firstChanged > kBaseOps;
  // The layer still holds what the frame's first ops show, and nothing beneath the moving part changed.
  bool useLayer =
      broad && layer_ && layerOps_ <= damage_.firstChanged && PrefixSignature(layerOps_) == layerSignature_;
  // Kept anew once the moving part has settled where it starts: a second dialog over a first is drawn over a
  // layer holding the first, not over the one beneath both.
  if (broad && lastBroad_ && damage_.firstChanged == lastFirstChanged_ &&
      (!useLayer || layerOps_ < damage_.firstChanged)) {
    KeepLayer(damage_.firstChanged, w, h);
    useLayer = layer_ != nullptr;
  }
  lastBroad_ = broad;
  lastFirstChanged_ = damage_.firstChanged;
  for (const SDL_Rect& r : damage_.rects) {
    SDL_RenderSetClipRect(renderer_, damage_.whole ? nullptr : &r);
    size_t from = 0;
    if (useLayer) {
      SDL_RenderCopy(renderer_, layer_, &r, &r);
      from = layerOps_;
    }
    for (size_t i = from; i < ops_.size(); ++i)
      if (damage_.whole || Overlap(ops_[i].dst, r)) Replay(ops_[i]);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (useLayer)
    layerUnused_ = 0;
  else if (layer_ && ++layerUnused_ > kLayerKeptFrames)
    DropLayer();
  std::swap(lastOps_, ops_);
}

SDL_Texture* Painter::WholeBackdrop(int w, int h) {
  if (WholeBackdropReady(w, h)) return wholeBackdrop_;
  if (wholeBackdrop_) SDL_DestroyTexture(wholeBackdrop_);
  wholeBackdrop_ = nullptr;
  SDL_Texture* small =
      Picture(roles_.backdrop, std::max(1, w / BackdropShrink()), std::max(1, h / BackdropShrink()));
  if (!small) return nullptr;
  // A stand-in of another size shows for a frame; the whole one is made from the picture at its own size.
  if (lastPicture_ && lastPicture_->standIn) {
    SDL_SetTextureScaleMode(small, SDL_ScaleModeLinear);
    SetBlend(small, 255);
    return small;
  }
  // Stretched once, smoothly, into a texture of the target's size: each frame then copies it as it is.
  SDL_Texture* whole = SDL_CreateTexture(renderer_, opaqueFormat_, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!whole || SDL_SetRenderTarget(renderer_, whole) != 0) {
    if (whole) SDL_DestroyTexture(whole);
    return small;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetTextureScaleMode(small, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(small, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_, small, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetTextureBlendMode(whole, SDL_BLENDMODE_NONE);
  // The small raster is not drawn again at this size.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (std::get<0>(it->first) != roles_.backdrop) {
      ++it;
      continue;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    it = pictures_.erase(it);
  }
  wholeBackdrop_ = whole;
  wholeBackdropW_ = w;
  wholeBackdropH_ = h;
  wholeBackdropOf_ = roles_.backdrop;
  return whole;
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
  const bool ownFrame = !recording_;
  if (ownFrame) BeginFrame();
  ++draws_;
  // The backdrop covers the whole target, margins included, so no size shows bars. It is only soft gradients,
  // so it is rasterised at half size (a quarter on a dense screen) and smoothly stretched: a fraction of the
  // memory, no visible difference. It is opaque, so it is copied in without blending.
  density_ = layout.scale;
  // Compared first: a copy only when the scene named other pictures, so a steady frame allocates nothing.
  if (const PictureRoles& roles = scene.host().resources().pictureRoles(); roles != roles_) roles_ = roles;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const SDL_Rect all{0, 0, w, h};
  {
    DrawOp clear;
    clear.dst = all;
    clear.color = kBackgroundColor;
    clear.blend = SDL_BLENDMODE_NONE;
    owner_ = Hashed("#clear", w, h);
    piece_ = 0;
    Emit(clear, owner_);
  }
  Prepare(scene, layout, w, h);
  owner_ = Hashed("#backdrop", w, h);
  piece_ = 0;
  if (roles_.backdrop.empty()) {
  } else if (damageDrawing_) {
    if (SDL_Texture* backdrop = WholeBackdrop(w, h)) Copy(backdrop, nullptr, all, Hashed(roles_.backdrop, w, h));
  } else if (SDL_Texture* backdrop =
                 Picture(roles_.backdrop, std::max(1, w / BackdropShrink()), std::max(1, h / BackdropShrink()))) {
    SDL_SetTextureScaleMode(backdrop, SDL_ScaleModeLinear);
    SetBlend(backdrop, 255);
    Copy(backdrop, nullptr, all, Hashed(roles_.backdrop, w, h));
  }
  // Where things are drawn, and how opaque, follows their animators' moves and their flourishes (animator.hpp);
  // a picture keeps the size its pose gives it and is stretched over a flourish's.
  const double time = scene.host().clock().time;
  bool underDrawn = !underDialogs;
  for (const Graphic* g : DrawList(scene)) {
    if (!underDrawn && SortOrderOf(g->GetObject()) >= Canvas::kMaxSortOrder) {
      owner_ = 0;
      underDialogs();
      underDrawn = true;
    }
    owner_ = reinterpret_cast<uintptr_t>(g);
    piece_ = 0;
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
  owner_ = 0;
  if (!underDrawn) underDialogs();
  if (ownFrame) EndFrame();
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
