// Where a mouse position on the page falls on the canvas: SDL gives the mouse in CSS pixels, the canvas has the
// device's pixels (two or three to a CSS pixel on a phone), and the layout works in the canvas's.
#pragma once

#include "platform/geometry.hpp"

namespace Quillmark::Platform::Web {

// `x`, `y` in CSS pixels of a canvas `cssWidth` x `cssHeight` CSS pixels big and `width` x `height` device pixels;
// a side of no CSS size (a canvas not laid out yet) is taken one to one.
inline Vec2 CanvasPoint(int x, int y, int cssWidth, int cssHeight, int width, int height) {
  const float sx = cssWidth > 0 ? static_cast<float>(width) / static_cast<float>(cssWidth) : 1;
  const float sy = cssHeight > 0 ? static_cast<float>(height) / static_cast<float>(cssHeight) : 1;
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

}  // namespace Quillmark::Platform::Web
