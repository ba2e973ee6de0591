// The painter's textures: made from rasters in the format that draws fastest, kept by picture and size, read from
// and written to the picture cache, and the stand-in tiles for pictures the assets lack.
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/painter.hpp"
#include "platform/draw/painter_parts.hpp"

namespace Quillmark::Platform::Draw {

using namespace Detail;

bool Detail::Opaque(const SDL_Surface* s) {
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

SDL_Texture* Painter::KeepTexture(const PictureKey& key, SDL_Texture* texture, int w, int h, bool standIn) {
  // What it replaces (a stand-in) goes.
  if (auto it = pictures_.find(key); it != pictures_.end() && it->second.texture) {
    SDL_DestroyTexture(it->second.texture);
    // Nor may a copy stretched from it stand in for the new one.
    for (auto& [k, t] : stretched_)
      if (t.texture) SDL_DestroyTexture(t.texture);
    stretched_.clear();
  }
  Cached entry;
  entry.standIn = standIn;
  entry.drawn = draws_;
  entry.texture = texture;
  entry.w = w;
  entry.h = h;
  if (software_ && texture && MakeUniform(entry)) texture = entry.texture;
  if (texture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Drawn at its own size it is copied pixel for pixel; stretched by a flourish it stays smooth.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  }
  pictures_[key] = entry;
  return texture;
}

bool Painter::MakeUniform(Cached& entry) {
  Uint32 format = 0;
  int access = 0;
  if (SDL_QueryTexture(entry.texture, &format, &access, nullptr, nullptr) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING || SDL_BYTESPERPIXEL(format) != 4 || entry.w * entry.h < 2)
    return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(entry.texture, nullptr, &pixels, &pitch) != 0) return false;
  const Uint32 first = *static_cast<const Uint32*>(pixels);
  bool same = true;
  for (int y = 0; y < entry.h && same; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch);
    for (int x = 0; x < entry.w; ++x)
      if (row[x] != first) {
        same = false;
        break;
      }
  }
  SDL_UnlockTexture(entry.texture);
  if (!same) return false;
  SDL_Texture* one = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, 1, 1);
  if (!one) return false;
  SDL_UpdateTexture(one, nullptr, &first, 4);
  SDL_PixelFormat* pf = SDL_AllocFormat(format);
  if (pf) {
    SDL_GetRGBA(first, pf, &entry.colour.r, &entry.colour.g, &entry.colour.b, &entry.colour.a);
    SDL_FreeFormat(pf);
  }
  if (!SDL_ISPIXELFORMAT_ALPHA(format)) entry.colour.a = 255;
  SDL_DestroyTexture(entry.texture);
  entry.texture = one;
  entry.w = entry.h = 1;
  entry.uniform = true;
  return true;
}

void Painter::UsePictureCache(std::filesystem::path folder, std::filesystem::path shipped, bool standIns) {
  cache_ = PictureCache(std::move(folder), PictureCache::kMaxBytes, std::move(shipped));
  standIns_ = standIns;
}

SDL_Texture* Painter::FromPictureCache(const std::string& svg, int w, int h) {
  if (!cache_.readable()) return nullptr;
  return ReadTexture([&](const PictureCache::SizedInto& into) {
    return cache_.Read(svg, w, h, [&](uint32_t format, int& pitch) { return into(format, w, h, pitch); });
  });
}

SDL_Texture* Painter::StandIn(const std::string& svg, int w, int h, int& gotW, int& gotH) {
  if (!standIns_) return nullptr;
  return ReadTexture(
      [&](const PictureCache::SizedInto& into) { return cache_.ReadNearest(svg, w, h, into, gotW, gotH); });
}

SDL_Texture* Painter::ReadTexture(const std::function<bool(const PictureCache::SizedInto&)>& read) {
  SDL_Texture* t = nullptr;
  bool locked = false;
  int tw = 0;
  std::vector<char> upload;
  const bool ok = read([&](uint32_t format, int w, int h, int& pitch) -> void* {
    // A second file after the first failed part way: its texture is made anew, in this one's format.
    if (t) {
      if (locked) SDL_UnlockTexture(t);
      locked = false;
      SDL_DestroyTexture(t);
      t = nullptr;
    }
    // Kept for a window of another format: rasterised anew and kept again. A GPU's renderer takes the build's
    // opaque format as it is.
    if (format != opaqueFormat_ && format != SDL_PIXELFORMAT_ARGB8888 &&
        (software_ || format != SDL_PIXELFORMAT_RGB888))
      return nullptr;
    t = SDL_CreateTexture(renderer_, format, software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w,
                          h);
    if (!t) return nullptr;
    tw = w;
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
  if (ok && !software_) SDL_UpdateTexture(t, nullptr, upload.data(), 4 * tw);
  if (!ok && t) {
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

void WarmHeapFor(size_t bytes) {
#if defined(__GLIBC__)
  bytes = std::min(bytes, size_t{31} << 20);
  auto* block = static_cast<volatile char*>(std::malloc(bytes));
  if (!block) return;
  const auto page = static_cast<size_t>(std::max(4096L, ::sysconf(_SC_PAGESIZE)));
  for (size_t at = 0; at < bytes; at += page) block[at] = 0;
  std::free(const_cast<char*>(block));
#else
  (void)bytes;
#endif
}

void Painter::SetBlend(SDL_Texture* t, Uint8 alpha) {
  Uint32 format = 0;
  SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr);
  // An opaque picture drawn whole covers what is under it: no blending. Faded by a flourish it blends.
  SDL_SetTextureBlendMode(
      t, !SDL_ISPIXELFORMAT_ALPHA(format) && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

SDL_Texture* Painter::Swatch(Color tint, int w, int h, int radius, const SwatchLines** lines) {
  // A rounded tile, rasterised like the art so its edges are as smooth.
  char name[48];
  std::snprintf(name, sizeof name, "#swatch%08x/%d", Packed(tint), radius);
  const PictureKey key{std::string(name), w, h};
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.drawn = draws_;
    if (lines) *lines = &swatchLines_[key];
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
  // Its middle column and row, pixel by pixel: what each row of an edge is, all along it.
  SwatchLines& kept = swatchLines_[key];
  kept = {};
  if (surface && SDL_LockSurface(surface) == 0) {
    const auto pixel = [&](int x, int y) {
      const auto* p =
          static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
      Uint32 v = 0;
      std::memcpy(&v, p, std::min<size_t>(sizeof v, surface->format->BytesPerPixel));
      SDL_Color c{};
      SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
      return c;
    };
    if (surface->format->BytesPerPixel == 4) {
      for (int y = 0; y < surface->h; ++y) kept.column.push_back(pixel(surface->w / 2, y));
      for (int x = 0; x < surface->w; ++x) kept.row.push_back(pixel(x, surface->h / 2));
    }
    SDL_UnlockSurface(surface);
  }
  if (lines) *lines = &kept;
  SDL_Texture* t = Keep(key, surface);
  // Its middle row and column are stretched into the edges and the fill: copied, not blended between.
  if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  return t;
}

}  // namespace Quillmark::Platform::Draw
