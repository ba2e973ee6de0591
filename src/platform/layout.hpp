// How the 1280 x 800 reference layout sits in a window: one uniform scale that fits it whole, centred, with the
// margins left over painted as background. Drawing and pointer input go through the same transform, so a touch
// lands on what is drawn under it at any size or aspect. No SDL here: the automation dump uses it too.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/geometry.hpp"

namespace Quillmark::Platform {

struct LayoutTransform {
  float scale = 1;
  float offsetX = 0, offsetY = 0;

  // Fits the reference layout into a `width` x `height` window of which `reservedTop` and `reservedBottom`
  // pixels are kept free (for a banner).
  static LayoutTransform Fit(int width, int height, int reservedTop = 0, int reservedBottom = 0) {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height - reservedTop - reservedBottom, 1));
    LayoutTransform t;
    t.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
    t.offsetX = std::round((w - kReferenceWidth * t.scale) / 2);
    t.offsetY = std::round(static_cast<float>(reservedTop) + (h - kReferenceHeight * t.scale) / 2);
    return t;
  }

  Rect ToWindow(const Rect& r) const {
    return {offsetX + r.x * scale, offsetY + r.y * scale, r.w * scale, r.h * scale};
  }
  Vec2 ToLayout(Vec2 windowPoint) const {
    return {(windowPoint.x - offsetX) / scale, (windowPoint.y - offsetY) / scale};
  }
  bool operator==(const LayoutTransform&) const = default;
};

}  // namespace Quillmark::Platform
