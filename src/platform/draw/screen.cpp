#include "platform/draw/screen.hpp"

#include <algorithm>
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
  // The banner's picture is stretched over the strip: its plaque spans the middle 1000 of its 1280 units, with
  // ends rounded by three tenths of its height, and the words stay inside those ends on a strip of any width.
  constexpr float kPlaqueLeft = 140.0f / 1280, kPlaqueWidth = 1000.0f / 1280, kRoundEnd = 0.3f;
  const Rect& b = f.bannerStrip;
  return {b.x + b.w * kPlaqueLeft + b.h * kRoundEnd, b.y, std::max(b.w * kPlaqueWidth - 2 * b.h * kRoundEnd, 1.0f),
          b.h};
}

TextLines BannerWords(const ScreenFrame& f) {
  // At most this share of the strip's height; a tenth of the width spare, as for every text set to fit; two
  // lines no taller than the banner's plaque.
  constexpr float kLargest = 0.42f, kSpare = 0.9f, kPlaque = 0.78f, kStep = 0.5f;
  const Rect box = BannerTextRect(f);
  const float largest = f.bannerStrip.h * kLargest, width = box.w * kSpare;
  const char* words = HouseAds::kBannerText;
  TextLines one = LayOutText(words, std::min(largest, width / std::max(TextWidth(words, 1), 1.0f)), box.w, false);
  for (float size = std::floor(largest / kStep) * kStep; size > one.size; size -= kStep) {
    TextLines two = LayOutText(words, size, width, true);
    if (two.lines.size() <= 2 && two.width <= width && two.height() <= box.h * kPlaque) return two;
  }
  return one;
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
      const TextLines words = BannerWords(frame);
      painter.DrawText(HouseAds::kBannerText, words.size, kBannerInk, PixelRect(BannerTextRect(frame)), 1,
                       words.lines.size() > 1);
    } else {
      painter.FillRect(strip, kBannerSlot);
    }
  };
  painter.BeginFrame();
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
  painter.EndFrame();
}

}  // namespace Quillmark::Platform::Draw
