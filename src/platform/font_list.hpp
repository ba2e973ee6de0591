// The font files the drawing code tries, in order: the assets' fonts.list, so a packager can point Tunelet at
// other fonts without rebuilding. One path a line; a line starting with '#' is a comment, blank lines are
// skipped, a relative path is taken from the assets folder.
#pragma once

#include <filesystem>
#include <vector>

namespace Quillmark::Platform {

// The fonts Tunelet was made with: Andika Bold and Regular, then DejaVu Sans Bold and Regular.
std::vector<std::filesystem::path> BuiltInFontList();

// The paths listed in assetsRoot/fonts.list, in order. No such file gives the built-in list; a file that is not
// a plain file (a folder, a FIFO: never opened to wait on), cannot be read, lists no font or holds a line over
// 4 KiB gives one stderr line naming it and why, and the built-in list.
std::vector<std::filesystem::path> ReadFontList(const std::filesystem::path& assetsRoot);

}  // namespace Quillmark::Platform
