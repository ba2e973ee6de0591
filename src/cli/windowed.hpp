// The windowed run's entry point: it owns the host and the frame driver and attaches the SDL window to them.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/sdl/window_options.hpp"

namespace Quillmark::Tunelet::Cli {

// Opens the window and runs until the app quits or the window closes. Returns the exit status: 0, or 2 with one
// line on stderr when no window can be opened.
int RunWindowed(const Platform::Sdl::WindowOptions& options, const std::filesystem::path& assets, uint64_t seed);

}  // namespace Quillmark::Tunelet::Cli
