// The whole window as a viewer sees it: the scene on its surface, the banner's strip (the banner, or an empty slot
// while none has come) under the dialogs' layer, and the full-screen ad over everything. The window and the
// headless screenshots both draw through here, so what the automation shows is what the window shows. What the
// ads show is the ad service's to say (HouseAdService).
#pragma once

#include "platform/draw/painter.hpp"
#include "platform/layout.hpp"
#include "platform/scene.hpp"
#include "platform/text_layout.hpp"

namespace Quillmark::Platform::Draw {

void DrawScreen(Painter& painter, const Scene& scene, const ScreenFrame& frame, const AdsView& ads);

// Where each of the ad's texts goes, in window pixels.
Rect BannerTextRect(const ScreenFrame& frame);
Rect InterstitialTitleRect(const ScreenFrame& frame);
Rect InterstitialTaglineRect(const ScreenFrame& frame);
// The banner's words as they are set in BannerTextRect: one line as large as the strip allows or, where the
// words would come out small on one line (an upright screen's narrow strip), two lines if that makes them larger.
TextLines BannerWords(const ScreenFrame& frame);

}  // namespace Quillmark::Platform::Draw
