// The whole window as a viewer sees it: the scene on its surface, the banner's strip (the banner, or an empty slot
// while none has come) under the dialogs' layer, and the full-screen ad over everything. The window and the
// headless screenshots both draw through here, so what the automation shows is what the window shows.
#pragma once

#include "platform/draw/painter.hpp"
#include "platform/layout.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform::Draw {

// The texts of our own ads, and their inks (4.5:1 or better on the art behind them).
inline constexpr const char* kBannerText = "Tunelet - tap a key and make music!";
inline constexpr const char* kInterstitialTitle = "Tunelet";
inline constexpr const char* kInterstitialTagline = "Music for little hands";

void DrawScreen(Painter& painter, const Scene& scene, const ScreenFrame& frame, const AdsView& ads);

// Where each of the ad's texts goes, in window pixels.
Rect BannerTextRect(const ScreenFrame& frame);
Rect InterstitialTitleRect(const ScreenFrame& frame);
Rect InterstitialTaglineRect(const ScreenFrame& frame);

}  // namespace Quillmark::Platform::Draw
