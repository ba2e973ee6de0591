// How a window is shared out: the banner's strip (reserved from the first frame when ads are on, so nothing moves
// when the banner arrives), and the play surface, whose size in layout pixels follows the window's shape. The
// surface's short side is always 800 layout pixels; its long side is whatever the window's shape makes it (up to
// kMaxAspect times the short side, beyond which the rest is backdrop), and the scene lays itself out on it by
// anchors. Drawing and pointer input go through the same transform, so a touch lands on what is drawn under it.
// No SDL here: the automation dump uses it too.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/geometry.hpp"

namespace Quillmark::Platform {

struct LayoutTransform {
  // The short side of the play surface, in layout pixels; the scene's sizes are written against it.
  static constexpr float kShortSide = 800;
  // Wider (or taller) than this and the surface stops growing: beyond 2.25:1 the extra is backdrop.
  static constexpr float kMaxAspect = 2.25f;

  float scale = 1;
  float offsetX = 0, offsetY = 0;
  Vec2 surface{kReferenceWidth, kReferenceHeight};  // layout pixels

  // The surface for a `width` x `height` window of which `reservedTop` and `reservedBottom` pixels are kept free.
  static LayoutTransform Fit(int width, int height, int reservedTop = 0, int reservedBottom = 0) {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height - reservedTop - reservedBottom, 1));
    LayoutTransform t;
    t.scale = std::min(w, h) / kShortSide;
    t.surface = {std::min(w / t.scale, kShortSide * kMaxAspect), std::min(h / t.scale, kShortSide * kMaxAspect)};
    // Whole layout pixels, so the same window always gives the same placements.
    t.surface = {std::round(t.surface.x), std::round(t.surface.y)};
    t.offsetX = std::round((w - t.surface.x * t.scale) / 2);
    t.offsetY = std::round(static_cast<float>(reservedTop) + (h - t.surface.y * t.scale) / 2);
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

// Where the banner goes.
enum class BannerEdge { Top, Bottom };

// What of the ads a viewer sees: whether they are on at all (the strip is kept), and what is up now.
struct AdsView {
  bool on = true;
  BannerEdge edge = BannerEdge::Bottom;
  bool banner = false;
  bool interstitial = false;
};

// A window's parts, in window pixels: what every backend draws and the automation reports.
struct ScreenFrame {
  Vec2 window;  // its size
  LayoutTransform layout;
  Rect bannerStrip;   // empty (w = 0) when ads are off
  Rect interstitial;  // the full-screen ad's picture: its own aspect, letterboxed onto the backdrop
  Rect closeButton;   // the full-screen ad's close button, at least 10 mm on a phone or a tablet

  // The whole window in layout pixels (Scene::WindowRect): the surface's rect grown to the window's edges.
  Rect WindowInLayout() const {
    const Vec2 topLeft = layout.ToLayout({0, 0}), bottomRight = layout.ToLayout(window);
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
  }

  // Whether a point in layout pixels (as input events carry them) lands on the full-screen ad's close button.
  bool OnCloseButton(Vec2 layoutPoint) const {
    const Rect r = layout.ToWindow({layoutPoint.x, layoutPoint.y, 0, 0});
    return closeButton.Contains({r.x, r.y});
  }

  // The full-screen ad's picture is drawn at this aspect (width / height).
  static constexpr float kInterstitialAspect = 1.6f;

  static ScreenFrame For(int width, int height, bool adsOn, BannerEdge edge = BannerEdge::Bottom) {
    ScreenFrame f;
    const float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
    f.window = {w, h};
    // Like an adaptive banner: a tenth of the height, within what a thumb and an eye need.
    const float strip = adsOn ? std::clamp(std::round(h / 10), 48.0f, 160.0f) : 0;
    if (adsOn) f.bannerStrip = {0, edge == BannerEdge::Top ? 0 : h - strip, w, strip};
    const int top = edge == BannerEdge::Top ? static_cast<int>(strip) : 0;
    const int bottom = edge == BannerEdge::Bottom ? static_cast<int>(strip) : 0;
    f.layout = LayoutTransform::Fit(width, height, top, bottom);
    const float pictureW = std::min(w, h * kInterstitialAspect);
    const float pictureH = pictureW / kInterstitialAspect;
    f.interstitial = {std::round((w - pictureW) / 2), std::round((h - pictureH) / 2), std::round(pictureW),
                      std::round(pictureH)};
    // A sixth of the short side: 133 px (22 mm) on a 10-inch 1280 x 800 tablet, 180 px (11 mm) on a 6.4-inch
    // 2340 x 1080 phone; never under 72 px for a small window.
    const float side = std::max(72.0f, std::round(std::min(w, h) / 6));
    const float margin = std::round(side / 4);
    f.closeButton = {w - side - margin, margin, side, side};
    return f;
  }
};

}  // namespace Quillmark::Platform
