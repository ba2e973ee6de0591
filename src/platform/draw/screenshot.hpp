// Pictures of the scene without a window: SDL's software renderer on an offscreen surface, so they work with no
// display at all (the headless run's `screenshot` command, the tests).
#pragma once

#include <filesystem>
#include <string>

#include "platform/scene.hpp"

namespace Quillmark::Platform::Draw {

// Draws `scene` at `width` x `height` window pixels and writes it to `file` as PNG. False with `error` set when
// it cannot.
bool SaveScreenshot(const Scene& scene, const std::filesystem::path& assetsRoot, int width, int height,
                    const std::string& file, std::string* error);

}  // namespace Quillmark::Platform::Draw
