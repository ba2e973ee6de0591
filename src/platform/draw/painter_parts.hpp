// What the painter's files share: its limits and the small helpers more than one of them uses.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ui.hpp"

namespace Quillmark::Platform::Draw::Detail {

// The soft pictures the scene names (PictureRoles): where the screen has two window pixels or more to a layout
// pixel, they are rasterised at half size and stretched smoothly. The half raster still has as many pixels to a
// layout pixel as the full one at 1280 x 800, and no eye tells them apart at that density. A picture with
// see-through edges must not be soft: its edge pixels are stretched without regard to how covered they are, which
// darkens a faint outline. Every other picture is rasterised whole.
inline constexpr float kDenseScale = 2;   // window pixels to a layout pixel from which soft pictures are halved
inline constexpr size_t kMaxTexts = 512;  // texts change with the status line; older ones go when there are many
// Worker threads for a frame's missing pictures: enough to take a 4K start-up's rasterising from ~100 ms to a
// few tens, few enough not to crowd a shared machine.
inline constexpr unsigned kMaxRasterWorkers = 6;

inline bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

inline Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

inline uint32_t Packed(Color c) {
  return (uint32_t{Channel(c.r)} << 24) | (uint32_t{Channel(c.g)} << 16) | (uint32_t{Channel(c.b)} << 8) |
         Channel(c.a);
}

// The SVG text rasterised at exactly w x h, its own aspect given up; null when it does not parse. Any thread.
SDL_Surface* RasteriseSvg(const std::string& svgText, int w, int h);

// Every pixel fully covered: such a picture needs no blending, and drawn in the target's own format it is copied
// (or stretched) straight in, with no blending pass and no stretched copy made for it on every draw.
bool Opaque(const SDL_Surface* s);

}  // namespace Quillmark::Platform::Draw::Detail
