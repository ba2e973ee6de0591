// The windowed run: the one scene in the SDL window, run by the frame driver.
#pragma once

#include "cli/app_main.hpp"

namespace Quillmark::Tunelet::Cli {

// Opens the window and runs until the app quits or the window closes. Returns the exit status: 0, or 2 with one
// line on stderr when no window can be opened.
int RunWindowed(const WindowRequest& request);

}  // namespace Quillmark::Tunelet::Cli
