// The whole window as a viewer sees it: the scene on its surface, the banner's strip (the banner, or an empty slot
// while none has come) under the dialogs' layer, and the full-screen ad over everything. The window and the
// headless screenshots both draw through here, so what the automation shows is what the window shows. What the
// ads show is the ad service's to say (HouseAdService).
#pragma once

#include "platform/draw/painter.hpp"
#include "platform/layout.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform::Draw {

void DrawScreen(Painter& painter, const Scene& scene, const ScreenFrame& frame, const AdsView& ads);

// Where each of the ad's texts goes, in window pixels.
Rect BannerTextRect(const ScreenFrame& frame);
Rect InterstitialTitleRect(const ScreenFrame& frame);
Rect InterstitialTaglineRect(const ScreenFrame& frame);

}  // namespace Quillmark::Platform::Draw
