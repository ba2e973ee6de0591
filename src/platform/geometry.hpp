// Small value types shared by the UI model, the pointer router and the backends.
#pragma once

namespace Quillmark::Platform {

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

// A rectangle in layout pixels, origin at the top-left corner, y growing downwards.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  Vec2 Centre() const { return {x + w / 2, y + h / 2}; }
  bool operator==(const Rect&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// The size every layout is written against; a backend scales it to the window.
inline constexpr float kReferenceWidth = 1280;
inline constexpr float kReferenceHeight = 800;

// Where an object sits inside its parent: anchors are fractions of the parent's rectangle, offsets are layout
// pixels added to the anchored corners. The default fills the parent.
struct Placement {
  Vec2 anchorTopLeft{0, 0};
  Vec2 anchorBottomRight{1, 1};
  Vec2 offsetTopLeft{0, 0};
  Vec2 offsetBottomRight{0, 0};

  Rect Resolve(const Rect& parent) const {
    const float x0 = parent.x + anchorTopLeft.x * parent.w + offsetTopLeft.x;
    const float y0 = parent.y + anchorTopLeft.y * parent.h + offsetTopLeft.y;
    const float x1 = parent.x + anchorBottomRight.x * parent.w + offsetBottomRight.x;
    const float y1 = parent.y + anchorBottomRight.y * parent.h + offsetBottomRight.y;
    return {x0, y0, x1 - x0, y1 - y0};
  }

  bool operator==(const Placement&) const = default;

  // A fixed box at (x, y, w, h) relative to the parent's top-left corner.
  static Placement Box(float x, float y, float w, float h) { return {{0, 0}, {0, 0}, {x, y}, {x + w, y + h}}; }
};

}  // namespace Quillmark::Platform
