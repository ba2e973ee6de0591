// The page's mouse on the canvas: CSS pixels scaled to the device's, on every screen the browser test plays on.
#include "platform/web/canvas_point.hpp"

#include <gtest/gtest.h>

namespace Quillmark::Platform::Web {
namespace {

TEST(CanvasPoint, ScalesCssPixelsToTheCanvassOwn) {
  struct Case {
    const char* what;
    int x, y, cssWidth, cssHeight, width, height;
    Vec2 want;
  };
  const Case cases[] = {
      {"a desktop at one pixel to the point", 640, 400, 1280, 800, 1280, 800, {640, 400}},
      {"a phone at three pixels to the point", 195, 422, 390, 844, 1170, 2532, {585, 1266}},
      {"a zoomed page, sides scaled alike", 100, 50, 1000, 500, 1250, 625, {125, 62.5f}},
      {"each side by its own ratio", 100, 100, 200, 100, 400, 300, {200, 300}},
      {"the far corner stays the far corner", 844, 390, 844, 390, 1688, 780, {1688, 780}},
      {"a canvas with no CSS size yet: one to one", 30, 40, 0, 0, 1280, 800, {30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 got = CanvasPoint(c.x, c.y, c.cssWidth, c.cssHeight, c.width, c.height);
    EXPECT_FLOAT_EQ(got.x, c.want.x);
    EXPECT_FLOAT_EQ(got.y, c.want.y);
  }
}

}  // namespace
}  // namespace Quillmark::Platform::Web
