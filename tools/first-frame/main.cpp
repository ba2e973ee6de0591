// Rasterises the pictures of the window's first frames at each size named, as the window draws them, into a
// folder in the picture cache's format, packed (PictureCache::Pack): shipped with the assets, they let a first
// run at a common size read its pictures instead of rasterising them.
//   tunelet-first-frame --assets DIR --out DIR [--plain] WxH...
// --plain leaves them unpacked, for the page, whose data the server compresses whole. The folder is emptied
// first, so it holds only what this art and this rasteriser draw.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/draw/picture_cache.hpp"
#include "platform/draw/screenshot.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Quillmark;

int Usage() {
  std::fprintf(stderr, "usage: tunelet-first-frame --assets DIR --out DIR [--plain] WxH...\n");
  return 2;
}

// The window's start at w x h with ads on (its default), drawn after its first frame and once its first half
// second has run, when what comes in at the start has come.
bool KeepAt(const fs::path& assets, const fs::path& out, int w, int h) {
  Platform::HeadlessHost headless(assets);
  Platform::AdsView ads;
  ads.on = true;
  const Platform::ScreenFrame frame = Platform::ScreenFrame::For(w, h, ads.on, ads.edge);
  headless.host().scene().SetSurface(frame.layout.surface, frame.WindowInLayout());
  Tunelet::BuildScene(headless.host());
  for (const int frames : {1, 30}) {
    for (int i = 0; i < frames; ++i) headless.StepFrame();
    std::string error;
    if (!Platform::Draw::KeepScreenPictures(headless.host().scene(), assets, w, h, ads, out, &error)) {
      std::fprintf(stderr, "tunelet-first-frame: cannot draw at %dx%d: %s\n", w, h, error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path assets, out;
  bool packed = true;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int w = 0, h = 0;
    char rest = 0;
    if ((a == "--assets" || a == "--out") && i + 1 < argc) {
      (a == "--assets" ? assets : out) = argv[++i];
    } else if (a == "--plain") {
      packed = false;
    } else if (std::sscanf(a.c_str(), "%dx%d%c", &w, &h, &rest) == 2 && w > 0 && h > 0 && w <= 16384 &&
               h <= 16384) {
      sizes.emplace_back(w, h);
    } else {
      std::fprintf(stderr, "tunelet-first-frame: '%s' is neither an option nor a size WxH\n", a.c_str());
      return Usage();
    }
  }
  if (assets.empty() || out.empty() || sizes.empty()) return Usage();
  // Kept plain beside the folder first, then packed into it.
  const fs::path plain = packed ? fs::path(out.string() + ".plain") : out;
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::remove_all(plain, ec);
  fs::create_directories(plain, ec);
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "tunelet-first-frame: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  for (const auto& [w, h] : sizes)
    if (!KeepAt(assets, plain, w, h)) return 1;
  if (!packed) return 0;
  int pictures = 0;
  uint64_t before = 0, after = 0;
  for (fs::directory_iterator it(plain, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path to = out / it->path().filename();
    if (!Platform::Draw::PictureCache::Pack(it->path(), to)) {
      std::fprintf(stderr, "tunelet-first-frame: cannot pack %s into %s\n", it->path().c_str(), to.c_str());
      return 1;
    }
    ++pictures;
    before += fs::file_size(it->path());
    after += fs::file_size(to);
  }
  fs::remove_all(plain, ec);
  std::printf("tunelet-first-frame: %d pictures, %.1f MB packed into %.2f MB in %s\n", pictures,
              static_cast<double>(before) / 1e6, static_cast<double>(after) / 1e6, out.c_str());
  return 0;
}
