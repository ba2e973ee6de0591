// Pictures of the scene without a window: SDL's software renderer on an offscreen surface, so they work with no
// display at all (the headless run's `screenshot` command, the tests).
#pragma once

#include <filesystem>
#include <string>

#include "platform/layout.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform::Draw {

// Draws `scene` and the ads as `ads` says at `width` x `height` window pixels, as the window would, and writes it
// to `file` as PNG. False with `error` set when it cannot.
bool SaveScreenshot(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                    const AdsView& ads, const std::string& file, std::string* error);

// Draws the screen the same way and keeps every picture it rasterised in `folder`, in the picture cache's format
// (PictureCache): what the build ships so that a first run at that size reads its pictures. False with `error`
// set when it cannot draw.
bool KeepScreenPictures(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                        const AdsView& ads, const std::filesystem::path& folder, std::string* error);

}  // namespace Quillmark::Platform::Draw
