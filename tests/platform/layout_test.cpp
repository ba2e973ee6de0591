/*
 * Checks the mapping between layout units and window pixels over a table of window sizes: that the
 * surface fills the room left free, that a point survives the trip to the window and back, and
 * that 1280 by 800 maps to itself. ScreenFrame is held to the same mapping, by comparing its
 * layout with a Fit that reserves the banner strip's height at the bottom.
 */
#include "platform/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Quillmark::Platform {
namespace {

struct WindowCase {
  // Window pixels; the reserved heights are taken off h before the surface is fitted, so 800 by
  // 480 with 48 on top leaves 800 by 432.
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

TEST(LayoutTransform, TheSurfaceFillsTheFreePartOfTheWindowUpToTheWidestShape) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " top " + std::to_string(c.reservedTop) +
                 " bottom " + std::to_string(c.reservedBottom));
    const LayoutTransform t = LayoutTransform::Fit(c.w, c.h, c.reservedTop, c.reservedBottom);
    const float freeH = static_cast<float>(c.h - c.reservedTop - c.reservedBottom);
    const Rect all = t.ToWindow({0, 0, t.surface.x, t.surface.y});
    EXPECT_FLOAT_EQ(std::min(t.surface.x, t.surface.y), LayoutTransform::kShortSide);
    EXPECT_GE(all.x, -0.5f);
    EXPECT_GE(all.y, c.reservedTop - 0.5f);
    EXPECT_LE(all.x + all.w, c.w + 0.5f);
    EXPECT_LE(all.y + all.h, c.h - c.reservedBottom + 0.5f);
    // Up to 2.25:1 nothing is left over but the rounding to whole layout pixels.
    const float aspect = std::max(c.w / freeH, freeH / c.w);
    if (aspect <= LayoutTransform::kMaxAspect) {
      // Rounding the surface to whole layout pixels can cost up to one of them, which is t.scale
      // window pixels. At 800 by 480 the scale is 0.6, so the width may be off by 1.1.
      EXPECT_NEAR(all.w, c.w, t.scale + 0.5f);
      EXPECT_NEAR(all.h, freeH, t.scale + 0.5f);
    }
  }
}

TEST(ScreenFrame, TheBannerStripIsKeptOnlyWithAdsAndTheAdKeepsItsShape) {
  // Only w and h are used here, since the frame works out its own strip.
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const ScreenFrame off = ScreenFrame::For(c.w, c.h, false);
    EXPECT_EQ(off.bannerStrip.w, 0);
    EXPECT_EQ(off.layout, LayoutTransform::Fit(c.w, c.h));
    const ScreenFrame on = ScreenFrame::For(c.w, c.h, true);
    EXPECT_EQ(on.bannerStrip.y + on.bannerStrip.h, c.h);
    EXPECT_EQ(on.layout, LayoutTransform::Fit(c.w, c.h, 0, static_cast<int>(on.bannerStrip.h)));
    EXPECT_NEAR(on.interstitial.w / on.interstitial.h, ScreenFrame::kInterstitialAspect, 0.02);
    EXPECT_LE(on.interstitial.x + on.interstitial.w, c.w);
    EXPECT_LE(on.interstitial.y + on.interstitial.h, c.h);
    // One side must equal the window's exactly: the ad is as large as its shape allows.
    EXPECT_TRUE(on.interstitial.w == static_cast<float>(c.w) || on.interstitial.h == static_cast<float>(c.h));
  }
}

TEST(LayoutTransform, APointerLandsWhereTheLayoutPointIsDrawn) {
  // Some points lie off the narrower surfaces, such as x 1279 at 1024 by 768, where the surface is
  // about 1067 wide; the mapping must still invert there.
  const Vec2 points[] = {{0, 0}, {92.5f, 575}, {1279, 799}, {640, 400}};
  for (const WindowCase& c : kWindows) {
    const LayoutTransform t = LayoutTransform::Fit(c.w, c.h, c.reservedTop, c.reservedBottom);
    for (const Vec2 p : points) {
      // A rect without size turns ToWindow into a mapping of a single point.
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
