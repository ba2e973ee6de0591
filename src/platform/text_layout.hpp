// Where a text's letters go, worked out without a font file: the scene chooses sizes with it, the dump reports
// it and the painter draws the lines it gives, so all three agree on every backend, headless included. Widths are
// the advances of the font texts are made for (the first in fonts.list), scaled to the size; another font of
// like width breaks the same lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"

namespace Quillmark::Platform {

// From one line's top to the next's, in ems: the font's line skip.
inline constexpr float kLineSkip = 1.612f;

// How wide `text` is, one line, at `size` pixels a em.
float TextWidth(std::string_view text, float size);

struct TextLines {
  std::vector<std::string> lines;
  float size = 0;   // the size they are set in (one line shrinks to fit, wrapped lines keep theirs)
  float width = 0;  // the widest line
  float height() const { return static_cast<float>(lines.size()) * size * kLineSkip; }
};

// `text` as it is set `width` wide. Wrapped: broken at spaces (and at its own line breaks) into the fewest lines no
// wider than `width` that whole words allow; a word wider than `width` keeps a line of its own and is never
// broken. Not wrapped: one line, shrunk to fit the width.
TextLines LayOutText(std::string_view text, float size, float width, bool wrap);

// The size a text of `fontSize` layout pixels is drawn in at `scale` window pixels a layout pixel: whole pixels,
// and never below kSmallestPixels, which stays legible.
inline constexpr int kSmallestPixels = 6;
float DrawnTextSize(float fontSize, float scale);
// `r` on whole pixels, each edge rounded, as it is drawn.
Rect WholePixels(const Rect& r);

// The box the letters take in `box`: centred in it, as they are drawn (it may stand out of a box too small).
Rect TextBox(const Rect& box, const TextLines& laid);

}  // namespace Quillmark::Platform
