#pragma once
// Where the program looks for its art and sounds when no --assets is given: beside itself, so an installed
// copy and a build tree both work without a path compiled in.

#include <filesystem>

namespace Quillmark::Tunelet::Cli {

// The first existing of <exe dir>/../share/tunelet (installed) and <exe dir>/../assets (a build tree);
// the installed place when neither exists, so the error line names where it looked.
std::filesystem::path DefaultAssetsDir();

}  // namespace Quillmark::Tunelet::Cli
