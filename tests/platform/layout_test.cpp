#include "platform/layout.hpp"

#include <gtest/gtest.h>

namespace Quillmark::Platform {
namespace {

struct WindowCase {
  int w, h;
  int reservedTop, reservedBottom;
};

// Phone, tablet, laptop and television shapes, the smallest and largest sizes the toy runs at, with and
// without a banner strip.
constexpr WindowCase kWindows[] = {
    {1280, 800, 0, 0},  {800, 480, 0, 0},   {854, 480, 0, 0},     {1040, 480, 0, 0},  {1024, 768, 0, 0},
    {800, 600, 0, 0},   {1920, 1080, 0, 0}, {2340, 1080, 0, 0},   {3840, 2160, 0, 0}, {2560, 1600, 0, 0},
    {1280, 800, 0, 80}, {800, 480, 48, 0},  {3840, 2160, 0, 160},
};

TEST(LayoutTransform, TheWholeLayoutFitsTheFreePartOfTheWindowAndFillsOneSide) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " top " + std::to_string(c.reservedTop) +
                 " bottom " + std::to_string(c.reservedBottom));
    const LayoutTransform t = LayoutTransform::Fit(c.w, c.h, c.reservedTop, c.reservedBottom);
    const Rect all = t.ToWindow({0, 0, kReferenceWidth, kReferenceHeight});
    EXPECT_GE(all.x, -0.5f);
    EXPECT_GE(all.y, c.reservedTop - 0.5f);
    EXPECT_LE(all.x + all.w, c.w + 0.5f);
    EXPECT_LE(all.y + all.h, c.h - c.reservedBottom + 0.5f);
    // Uniform fit: one of the two directions is used up entirely.
    const bool fillsWidth = std::abs(all.w - static_cast<float>(c.w)) < 1;
    const bool fillsHeight = std::abs(all.h - static_cast<float>(c.h - c.reservedTop - c.reservedBottom)) < 1;
    EXPECT_TRUE(fillsWidth || fillsHeight);
  }
}

TEST(LayoutTransform, APointerLandsWhereTheLayoutPointIsDrawn) {
  const Vec2 points[] = {{0, 0}, {92.5f, 575}, {1279, 799}, {640, 400}};
  for (const WindowCase& c : kWindows) {
    const LayoutTransform t = LayoutTransform::Fit(c.w, c.h, c.reservedTop, c.reservedBottom);
    for (const Vec2 p : points) {
      const Rect drawn = t.ToWindow({p.x, p.y, 0, 0});
      const Vec2 back = t.ToLayout({drawn.x, drawn.y});
      EXPECT_NEAR(back.x, p.x, 1e-3) << c.w << "x" << c.h;
      EXPECT_NEAR(back.y, p.y, 1e-3) << c.w << "x" << c.h;
    }
  }
}

TEST(LayoutTransform, TheReferenceSizeIsTheIdentity) {
  const LayoutTransform t = LayoutTransform::Fit(1280, 800);
  EXPECT_EQ(t.ToWindow({20, 370, 145, 410}), (Rect{20, 370, 145, 410}));
}

}  // namespace
}  // namespace Quillmark::Platform
