#include "platform/draw/painter.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/animator.hpp"
#include "platform/font_list.hpp"
#include "platform/host.hpp"
#include "platform/plain_file.hpp"

namespace Quillmark::Platform::Draw {

namespace {

// A picture's file is read whole and parsed whole: far beyond the largest art (a few KiB), far below what would
// tie up the memory of a small machine.
constexpr size_t kMaxSvgBytes = size_t{4} * 1024 * 1024;

// The soft pictures the scene names (PictureRoles): where the screen has two window pixels or more to a layout
// pixel, they are rasterised at half size and stretched smoothly. The half raster still has as many pixels to a
// layout pixel as the full one at 1280 x 800, and no eye tells them apart at that density. A picture with
// see-through edges must not be soft: its edge pixels are stretched without regard to how covered they are, which
// darkens a faint outline. Every other picture is rasterised whole.
constexpr float kDenseScale = 2;   // window pixels to a layout pixel from which soft pictures are halved
constexpr size_t kMaxTexts = 512;  // texts change with the status line; older ones go when there are many
// Worker threads for a frame's missing pictures: enough to take a 4K start-up's rasterising from ~100 ms to a
// few tens, few enough not to crowd a shared machine.
constexpr unsigned kMaxRasterWorkers = 6;

bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

uint32_t Packed(Color c) {
  return (uint32_t{Channel(c.r)} << 24) | (uint32_t{Channel(c.g)} << 16) | (uint32_t{Channel(c.b)} << 8) |
         Channel(c.a);
}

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

namespace {

// The root element's own size attributes give way to the wanted pixel size, and the view box is told to stretch:
// the picture is then rasterised sharp at exactly that size, whatever its own aspect.
std::string Stretched(const std::string& svg, int w, int h) {
  const size_t open = svg.find("<svg");
  const size_t close = open == std::string::npos ? std::string::npos : svg.find('>', open);
  if (close == std::string::npos) return svg;
  std::string tag = svg.substr(open, close - open);
  for (const char* attribute : {" width=", " height=", " preserveAspectRatio="}) {
    const size_t at = tag.find(attribute);
    if (at == std::string::npos) continue;
    const size_t quote = at + std::char_traits<char>::length(attribute);
    if (quote >= tag.size()) continue;
    const size_t end = tag.find(tag[quote], quote + 1);
    if (end == std::string::npos) continue;
    tag.erase(at, end + 1 - at);
  }
  tag += " width='" + std::to_string(w) + "' height='" + std::to_string(h) + "' preserveAspectRatio='none'";
  return svg.substr(0, open) + tag + svg.substr(close);
}

}  // namespace

namespace {

// A number attribute of the root element, or 0.
float RootNumber(const std::string& tag, const char* attribute) {
  const size_t at = tag.find(attribute);
  if (at == std::string::npos) return 0;
  return std::strtof(tag.c_str() + at + std::char_traits<char>::length(attribute) + 1, nullptr);
}

// The picture's own width / height, from its view box (else its size attributes); 0 when it has neither.
float OwnAspect(const std::string& svg) {
  const size_t open = svg.find("<svg");
  const size_t close = open == std::string::npos ? std::string::npos : svg.find('>', open);
  if (close == std::string::npos) return 0;
  const std::string tag = svg.substr(open, close - open);
  if (const size_t box = tag.find("viewBox="); box != std::string::npos) {
    const char* p = tag.c_str() + box + 9;
    float v[4] = {};
    char* end = nullptr;
    for (float& f : v) {
      while (*p == ' ' || *p == ',') ++p;
      f = std::strtof(p, &end);
      if (end == p) return 0;
      p = end;
    }
    return v[2] > 0 && v[3] > 0 ? v[2] / v[3] : 0;
  }
  const float w = RootNumber(tag, " width="), h = RootNumber(tag, " height=");
  return w > 0 && h > 0 ? w / h : 0;
}

// Thread-safe: SDL_image's rasteriser keeps no state between calls.
SDL_Surface* RasteriseSvg(const std::string& svgText, int w, int h) {
  const std::string svg = Stretched(svgText, w, h);
  SDL_Surface* surface = nullptr;
  if (SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()))) {
    surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
  }
  return surface;
}

}  // namespace

const std::string* Painter::SvgText(const std::string& resourcePath) {
  auto text = svgTexts_.find(resourcePath);
  if (text == svgTexts_.end()) {
    std::string contents;
    const std::filesystem::path file = root_ / (resourcePath + ".svg");
    std::string why;
    if (std::optional<std::string> read = ReadPlainFile(file, kMaxSvgBytes, &why))
      contents = std::move(*read);
    else if (why != "not found")
      std::fprintf(stderr, "tunelet: %s: %s; drawn as a stand-in tile\n", file.c_str(), why.c_str());
    aspects_[resourcePath] = OwnAspect(contents);
    text = svgTexts_.emplace(resourcePath, std::move(contents)).first;
  }
  return text->second.empty() ? nullptr : &text->second;
}

void Painter::Fitted(const std::string& resourcePath, int& w, int& h) {
  if (!SvgText(resourcePath)) return;
  const float aspect = aspects_[resourcePath];
  if (aspect <= 0) return;
  // As large as fits: the picture at exactly this size is the same raster, stretched or not, so both share it.
  if (static_cast<float>(w) > static_cast<float>(h) * aspect)
    w = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * aspect)));
  else
    h = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) / aspect)));
}

namespace {

// Every pixel fully covered: such a picture needs no blending, and drawn in the target's own format it is copied
// (or stretched) straight in, with no blending pass and no stretched copy made for it on every draw.
bool Opaque(const SDL_Surface* s) {
  const Uint32 mask = s->format->Amask;
  if (s->format->BytesPerPixel != 4) return false;
  if (mask == 0) return true;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & mask) != mask) return false;
  }
  return true;
}

}  // namespace

SDL_Texture* Painter::MakeTexture(SDL_Surface* surface) {
  const bool opaque = Opaque(surface);
  const Uint32 format = opaque ? opaqueFormat_ : Uint32{SDL_PIXELFORMAT_ARGB8888};
  SDL_Texture* t = nullptr;
  if (software_) {
    // A software texture is a surface of its own: converted straight into it, the raster is copied once.
    t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
    void* pixels = nullptr;
    int pitch = 0;
    if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
      SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch, format,
                        pixels, pitch);
      SDL_UnlockTexture(t);
    }
  } else if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0)) {
    // A streaming texture would keep a copy for locking beside the GPU's: this one is uploaded and let go of.
    t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
    if (t) SDL_UpdateTexture(t, nullptr, converted->pixels, converted->pitch);
    SDL_FreeSurface(converted);
  }
  if (!t) return SDL_CreateTextureFromSurface(renderer_, surface);
  return t;
}

SDL_Texture* Painter::Keep(const PictureKey& key, SDL_Surface* surface) {
  SDL_Texture* t = nullptr;
  int w = 0, h = 0;
  if (surface) {
    t = MakeTexture(surface);
    w = surface->w;
    h = surface->h;
    SDL_FreeSurface(surface);
  }
  return KeepTexture(key, t, w, h);
}

SDL_Texture* Painter::KeepTexture(const PictureKey& key, SDL_Texture* texture, int w, int h) {
  Cached entry;
  entry.drawn = draws_;
  entry.texture = texture;
  entry.w = w;
  entry.h = h;
  if (texture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Drawn at its own size it is copied pixel for pixel; stretched by a flourish it stays smooth.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  }
  pictures_[key] = entry;
  return texture;
}

void Painter::UsePictureCache(std::filesystem::path folder) { cache_ = PictureCache(std::move(folder)); }

SDL_Texture* Painter::FromPictureCache(const std::string& svg, int w, int h) {
  if (!cache_.on()) return nullptr;
  SDL_Texture* t = nullptr;
  bool locked = false;
  std::vector<char> upload;
  const bool read = cache_.Read(svg, w, h, [&](uint32_t format, int& pitch) -> void* {
    // Kept for a window of another format: rasterised anew and kept again.
    if (format != opaqueFormat_ && format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    t = SDL_CreateTexture(renderer_, format, software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w,
                          h);
    if (!t) return nullptr;
    void* pixels = nullptr;
    if (!software_) {
      upload.resize(size_t{4} * static_cast<size_t>(w) * static_cast<size_t>(h));
      pitch = 4 * w;
      return upload.data();
    }
    // Read straight into the texture's own memory.
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return nullptr;
    locked = true;
    return pixels;
  });
  if (locked) SDL_UnlockTexture(t);
  if (read && !software_) SDL_UpdateTexture(t, nullptr, upload.data(), 4 * w);
  if (!read && t) {
    SDL_DestroyTexture(t);
    t = nullptr;
  }
  return t;
}

SDL_Surface* Painter::Finished(SDL_Surface* raster, const std::string& svg) const {
  if (!raster || !cache_.on()) return raster;
  // In the texture's own format, so the next run reads it into a texture as it is.
  const Uint32 format = Opaque(raster) ? opaqueFormat_ : Uint32{SDL_PIXELFORMAT_ARGB8888};
  SDL_Surface* done = raster->format->format == format ? raster : SDL_ConvertSurfaceFormat(raster, format, 0);
  if (!done) return raster;
  if (done != raster) SDL_FreeSurface(raster);
  cache_.Write(svg, done->w, done->h, format, done->pixels, done->pitch);
  return done;
}

void Painter::RasterSize(const std::string& resourcePath, int& w, int& h) const {
  if (density_ < kDenseScale || !roles_.soft.count(resourcePath)) return;
  w = std::max(1, (w + 1) / 2);
  h = std::max(1, (h + 1) / 2);
}

SDL_Texture* Painter::Picture(const std::string& resourcePath, int w, int h, bool keepAspect) {
  if (keepAspect) Fitted(resourcePath, w, h);
  RasterSize(resourcePath, w, h);
  const PictureKey key{resourcePath, w, h};
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.drawn = draws_;
    return it->second.texture;
  }
  SDL_Surface* surface = nullptr;
  if (const std::string* svg = SvgText(resourcePath)) {
    if (SDL_Texture* kept = FromPictureCache(*svg, w, h)) return KeepTexture(key, kept, w, h);
    surface = Finished(RasteriseSvg(*svg, w, h), *svg);
  } else {
    for (const char* ext : {".png", ".jpg", ".bmp"}) {
      const std::filesystem::path file = root_ / (resourcePath + ext);
      if (IsFile(file)) {
        surface = IMG_Load(file.c_str());
        break;
      }
    }
  }
  return Keep(key, surface);
}

void Painter::Prepare(const Scene& scene, const LayoutTransform& layout, int outputW, int outputH) {
  struct Job {
    PictureKey key;
    const std::string* svg;
    SDL_Surface* surface = nullptr;
  };
  std::vector<Job> jobs;
  std::set<PictureKey> wanted;
  const auto want = [&](const std::string& path, int w, int h, bool keepAspect) {
    if (w <= 0 || h <= 0) return;
    const std::string* svg = SvgText(path);
    if (!svg) return;
    if (keepAspect) Fitted(path, w, h);
    RasterSize(path, w, h);
    PictureKey key{path, w, h};
    if (pictures_.count(key) || !wanted.insert(key).second) return;
    // Kept from an earlier run at this size: read here, straight into its texture.
    if (SDL_Texture* kept = FromPictureCache(*svg, w, h)) {
      KeepTexture(key, kept, w, h);
      return;
    }
    jobs.push_back({std::move(key), svg});
  };
  if (!roles_.backdrop.empty())
    want(roles_.backdrop, std::max(1, outputW / BackdropShrink()), std::max(1, outputH / BackdropShrink()), false);
  const double time = scene.host().clock().time;
  for (const Graphic* g : DrawList(scene)) {
    const auto* image = dynamic_cast<const Image*>(g);
    if (!image || !image->sprite || image->sprite->path.empty()) continue;
    if (DrawnOpacity(g->GetObject(), time) <= 0) continue;
    // At the size its pose gives it, as it is drawn.
    const SDL_Rect posed = PixelRect(layout.ToWindow(PoseRect(g->GetObject(), time)));
    want(image->sprite->path, posed.w, posed.h, image->preserveAspect);
  }
  if (jobs.size() < 2) return;  // one alone is rasterised where it is drawn
  const unsigned most = rasterWorkers_
                            ? rasterWorkers_
                            : std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxRasterWorkers);
  const unsigned workers = std::min(static_cast<unsigned>(jobs.size()), most);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();)
      jobs[i].surface =
          Finished(RasteriseSvg(*jobs[i].svg, std::get<1>(jobs[i].key), std::get<2>(jobs[i].key)), *jobs[i].svg);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
  work();  // this thread too
  for (std::thread& t : threads) t.join();
  // Textures belong to the renderer's thread.
  for (Job& job : jobs) Keep(job.key, job.surface);
}

SDL_Texture* Painter::Swatch(Color tint, int w, int h, int radius) {
  // A rounded tile, rasterised like the art so its edges are as smooth.
  char name[48];
  std::snprintf(name, sizeof name, "#swatch%08x/%d", Packed(tint), radius);
  const PictureKey key{std::string(name), w, h};
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.drawn = draws_;
    return it->second.texture;
  }
  char svg[512];
  std::snprintf(svg, sizeof svg,
                "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d'><rect x='1' y='1' width='%d' "
                "height='%d' rx='%d' fill='#%06x' fill-opacity='%.3f' stroke='#000000' stroke-opacity='0.15' "
                "stroke-width='2'/></svg>",
                w, h, std::max(1, w - 2), std::max(1, h - 2), radius, Packed(tint) >> 8,
                static_cast<double>(std::clamp(tint.a, 0.0f, 1.0f)));
  SDL_Surface* surface = nullptr;
  if (SDL_RWops* rw = SDL_RWFromConstMem(svg, static_cast<int>(std::char_traits<char>::length(svg)))) {
    surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
  }
  SDL_Texture* t = Keep(key, surface);
  // Its middle row and column are stretched into the edges and the fill: copied, not blended between.
  if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  return t;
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

TTF_Font* Painter::Font(int pixelSize) {
  if (!ttfReady_ || fontFile_.empty()) return nullptr;
  if (auto it = fonts_.find(pixelSize); it != fonts_.end()) {
    it->second.drawn = draws_;
    return it->second.font;
  }
  TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), pixelSize);
  if (!font) std::fprintf(stderr, "tunelet: %s: %s\n", fontFile_.c_str(), TTF_GetError());
  fonts_[pixelSize] = {font, draws_};
  return font;
}

int Painter::BackdropShrink() const { return density_ >= kDenseScale ? 4 : 2; }

void Painter::SetBlend(SDL_Texture* t, Uint8 alpha) {
  Uint32 format = 0;
  SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr);
  // An opaque picture drawn whole covers what is under it: no blending. Faded by a flourish it blends.
  SDL_SetTextureBlendMode(
      t, !SDL_ISPIXELFORMAT_ALPHA(format) && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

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

void Painter::DrawText(const std::string& text, float pixelSize, Color color, const SDL_Rect& dst, float opacity,
                       bool wrap) {
  if (text.empty() || dst.w <= 0 || dst.h <= 0) return;
  int px = std::max(6, static_cast<int>(std::lround(pixelSize)));
  const uint32_t packed = Packed(color);
  auto key = std::make_tuple(text, px, packed, wrap ? dst.w : -1);
  auto it = texts_.find(key);
  if (it != texts_.end()) it->second.drawn = draws_;
  if (it == texts_.end()) {
    TTF_Font* font = Font(px);
    if (!font) return;
    // Shrink until it fits the width: a long status line stays whole on a phone.
    int w = 0, h = 0;
    if (!wrap && TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 && w > dst.w && w > 0) {
      px = std::max(6, px * dst.w / w);
      font = Font(px);
      if (!font) return;
    }
    if (texts_.size() >= kMaxTexts) {
      for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
      texts_.clear();
    }
    const SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    Cached entry;
    entry.drawn = draws_;
    if (wrap) TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = wrap ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), c, static_cast<Uint32>(dst.w))
                          : TTF_RenderUTF8_Blended(font, text.c_str(), c);
    if (wrap) TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_LEFT);
    if (s) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
      entry.w = s->w;
      entry.h = s->h;
      SDL_FreeSurface(s);
    }
    it = texts_.emplace(key, entry).first;
  }
  const Cached& t = it->second;
  if (!t.texture) return;
  const SDL_Rect at{dst.x + (dst.w - t.w) / 2, dst.y + (dst.h - t.h) / 2, t.w, t.h};
  SDL_SetTextureAlphaMod(t.texture, Channel(opacity));
  SDL_RenderCopy(renderer_, t.texture, nullptr, &at);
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
