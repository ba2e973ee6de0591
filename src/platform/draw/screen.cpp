#include "platform/draw/screen.hpp"

#include <cmath>

#include "platform/house_ads.hpp"

namespace Quillmark::Platform::Draw {

namespace {

using HouseAds = HouseAdService;

// The banner's slot before a banner comes: a quiet band, so the strip reads as part of the screen, not a gap.
constexpr Color kBannerSlot{0.86f, 0.93f, 0.98f, 1};
constexpr Color kBannerInk{1, 1, 1, 1};  // on the banner's deep pink-to-violet
// Both on the picture's deep-blue plaque.
constexpr Color kTitleInk{1, 1, 1, 1};
constexpr Color kTaglineInk{1, 1, 1, 1};

}  // namespace

Rect BannerTextRect(const ScreenFrame& f) {
  const Rect& b = f.bannerStrip;
  return {b.x + b.h * 2, b.y, std::max(b.w - b.h * 4, 1.0f), b.h};
}

Rect InterstitialTitleRect(const ScreenFrame& f) {
  const Rect& p = f.interstitial;
  return {p.x, p.y + p.h / 8, p.w, p.h / 4};
}

Rect InterstitialTaglineRect(const ScreenFrame& f) {
  const Rect& p = f.interstitial;
  return {p.x, p.y + p.h * 3 / 8, p.w, p.h / 8};
}

void DrawScreen(Painter& painter, const Scene& scene, const ScreenFrame& frame, const AdsView& ads) {
  // The strip goes over the scene's layers but under a dialog, whose dimming covers the whole window.
  const auto bannerStrip = [&] {
    if (frame.bannerStrip.w <= 0) return;
    const SDL_Rect strip = PixelRect(frame.bannerStrip);
    if (ads.banner) {
      painter.DrawPicture(HouseAds::kBannerPicture, strip);
      painter.DrawText(HouseAds::kBannerText, frame.bannerStrip.h * 0.42f, kBannerInk,
                       PixelRect(BannerTextRect(frame)));
    } else {
      painter.FillRect(strip, kBannerSlot);
    }
  };
  painter.DrawScene(scene, frame.layout, bannerStrip);
  if (ads.interstitial) {
    // The picture at its own shape, the backdrop around it; the texts sit on the picture.
    painter.FillRect(PixelRect({0, 0, frame.window.x, frame.window.y}),
                     {kBackgroundColor.r / 255.0f, kBackgroundColor.g / 255.0f, kBackgroundColor.b / 255.0f, 1});
    painter.DrawPicture(HouseAds::kInterstitialPicture, PixelRect(frame.interstitial));
    painter.DrawText(HouseAds::kInterstitialTitle, frame.interstitial.h * 0.16f, kTitleInk,
                     PixelRect(InterstitialTitleRect(frame)));
    painter.DrawText(HouseAds::kInterstitialTagline, frame.interstitial.h * 0.07f, kTaglineInk,
                     PixelRect(InterstitialTaglineRect(frame)));
    painter.DrawPicture(HouseAds::kClosePicture, PixelRect(frame.closeButton));
  }
}

}  // namespace Quillmark::Platform::Draw
