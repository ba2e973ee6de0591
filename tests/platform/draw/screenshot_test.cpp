// Pictures of the scene taken offscreen through the automation's `screenshot` command: what a pressed key does to
// the pixels, at the reference size and at a phone's.
#include "platform/draw/screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "cli/runner.hpp"
#include "cli/script.hpp"
#include "json_value.hpp"
#include "platform/draw/painter.hpp"
#include "platform/layout.hpp"

namespace Quillmark::Platform::Draw {
namespace {

namespace fs = std::filesystem;

// A run that draws: the assets, the size and the drawing library's screenshot.
Tunelet::Cli::RunOptions Drawing(int w = 1280, int h = 800) {
  // Defaults to 1280 by 800; the tests that need another shape pass their own width and height.
  Tunelet::Cli::RunOptions options;
  options.screenshot = &SaveScreenshot;
  options.assets = TUNELET_TEST_ASSETS;
  options.width = w;
  options.height = h;
  return options;
}

// Owns its surface and frees it with the picture. At reads whole 32-bit pixels and steps rows by
// pitch / 4, because a surface's rows may be longer than its width. It checks neither the surface
// nor the coordinates, so callers first assert the one and keep the other inside the window.
struct Picture {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, &SDL_FreeSurface};
  uint32_t At(int x, int y) const {
    return static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x];
  }
};

// A file that can't be read or converted gives a picture with a null surface, so callers assert on
// the surface before they read pixels. Converting to ARGB8888 gives every picture the same pixel
// layout, whatever the PNG held, which is what lets two of them be compared as plain numbers.
Picture Load(const fs::path& file) {
  Picture p;
  if (SDL_Surface* raw = IMG_Load(file.c_str())) {
    p.surface.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
    SDL_FreeSurface(raw);
  }
  return p;
}

// Pixels that differ between two pictures inside `r`.
int Changed(const Picture& a, const Picture& b, const SDL_Rect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

constexpr const char* kKeys[] = {"noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"};

struct Size {
  int w, h;
};
// GoogleTest finds this by the argument's namespace and prints a failing parameter as 800x480
// instead of raw bytes.
void PrintTo(const Size& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class ScreenshotTest : public ::testing::TestWithParam<Size> {};

TEST_P(ScreenshotTest, APressedKeyChangesItsOwnPixelsAndNoOtherKeys) {
  const Size size = GetParam();
  // One folder per size, so the two instances of this test never overwrite each other's pictures.
  const fs::path work = fs::path(TUNELET_TEST_WORK) / (std::to_string(size.w) + "x" + std::to_string(size.h));
  fs::create_directories(work);
  for (const char* pressed : kKeys) {
    SCOPED_TRACE(pressed);
    const fs::path before = work / "before.png", after = work / "after.png";
    std::ostringstream text;
    // The key goes down and is not released before the second picture, which is taken one frame
    // later.
    text << "frames 2\nscreenshot " << before.string() << "\ndown " << pressed << "\nframes 1\nscreenshot "
         << after.string() << "\n";
    const Tunelet::Cli::ParseResult parsed = Tunelet::Cli::ParseScript(text.str(), "pressed.tunelet");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const Tunelet::Cli::RunOptions options = Drawing(size.w, size.h);
    std::ostringstream out, err;
    // A new runner for each key starts from an unpressed scene, so presses don't add up from one
    // turn of the loop to the next.
    Tunelet::Cli::Runner runner(options, out, err);
    ASSERT_EQ(runner.Run(parsed.script), Tunelet::Cli::kExitOk) << err.str();

    const Picture a = Load(before), b = Load(after);
    ASSERT_TRUE(a.surface && b.surface) << IMG_GetError();
    ASSERT_EQ(a.surface->w, size.w);
    ASSERT_EQ(a.surface->h, size.h);
    const LayoutTransform layout = runner.Frame().layout;
    for (const char* key : kKeys) {
      const Object* o = runner.headless().host().scene().Find(key);
      ASSERT_NE(o, nullptr) << key;
      // The key's rectangle goes from scene to window pixels through the same layout the run used,
      // then is clipped to the window, since At would read outside the surface for a key that
      // reached past its edge.
      SDL_Rect r = PixelRect(layout.ToWindow(o->WorldRect()));
      const SDL_Rect window{0, 0, size.w, size.h};
      SDL_IntersectRect(&r, &window, &r);
      const int changed = Changed(a, b, r);
      // The pressed key must change in more than a tenth of its pixels: a 100 by 200 rectangle
      // needs at least 2001. The others must match exactly, so a single differing pixel fails.
      if (std::string(key) == pressed)
        EXPECT_GT(changed, r.w * r.h / 10) << key << " should look pressed";
      else
        EXPECT_EQ(changed, 0) << key << " changed with " << pressed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenshotTest, ::testing::Values(Size{1280, 800}, Size{800, 480}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// How bright a pixel is: its three channels added.
int Brightness(uint32_t argb) {
  // Runs from 0 for black to 765 for white; alpha is left out.
  return static_cast<int>(((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff));
}

// A dialog dims all of the window, not only the play surface: the banner's strip and, on a phone wider than the
// widest surface, the margins beside it too, so no bright band is left to tap at.
TEST(Screenshot, ADialogDimsTheBannerStripAndTheMarginsToo) {
  const fs::path work = fs::path(TUNELET_TEST_WORK) / "dialog-dim";
  fs::create_directories(work);
  const fs::path before = work / "before.png", after = work / "after.png";
  // The privacy panel up, then the question its policy link asks.
  const std::string text = "wait 6\nclick infoBtn\nframes 30\nclick privacyBtn\nframes 30\nscreenshot " +
                           before.string() + "\nclick privacyPolicyLink\nframes 40\nscreenshot " + after.string() +
                           "\n";
  const Tunelet::Cli::ParseResult parsed = Tunelet::Cli::ParseScript(text, "dim.tunelet");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  std::ostringstream out, err;
  Tunelet::Cli::Runner runner(Drawing(2340, 1080), out, err);
  ASSERT_EQ(runner.Run(parsed.script), Tunelet::Cli::kExitOk) << err.str();
  const Picture a = Load(before), b = Load(after);
  ASSERT_TRUE(a.surface && b.surface) << IMG_GetError();

  const ScreenFrame frame = runner.Frame();
  // The margin points below sit at half of offsetX, so this keeps them more than ten pixels from
  // either side of the margin.
  ASSERT_GT(frame.layout.offsetX, 20) << "no margin beside the surface at this shape";
  const Rect strip = frame.bannerStrip;
  ASSERT_GT(strip.h, 20);
  const struct {
    const char* where;
    int x, y;
  } points[] = {
      {"the strip's middle", static_cast<int>(strip.x + strip.w / 2), static_cast<int>(strip.y + strip.h / 2)},
      {"the strip's corner", 2, static_cast<int>(strip.y + strip.h) - 3},
      {"the left margin", static_cast<int>(frame.layout.offsetX / 2), static_cast<int>(strip.y / 2)},
      {"the right margin", 2340 - static_cast<int>(frame.layout.offsetX / 2), static_cast<int>(strip.y / 3)},
  };
  for (const auto& p : points) {
    const int was = Brightness(a.At(p.x, p.y)), is = Brightness(b.At(p.x, p.y));
    // A quarter of the brightness at least must go: a pixel at 600 has to fall below 450. One
    // already black would fail, as 0 is not less than 0.
    EXPECT_LT(is, was * 3 / 4) << p.where << " (" << p.x << "," << p.y << ") stays bright: " << was << " -> " << is;
  }
}

TEST(Screenshot, AnUnwritablePlaceIsReportedNotFatal) {
  std::ostringstream out, err;
  Tunelet::Cli::Runner runner(Drawing(), out, err);
  const auto parsed = Tunelet::Cli::ParseScript("screenshot /nonexistent-dir/shot.png\n", "s.tunelet");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(runner.Run(parsed.script), Tunelet::Cli::kExitBadInput);
  // Searching from position 0 only makes this a test of how the message begins, script name and
  // line included; whatever follows the path is free to vary.
  EXPECT_EQ(err.str().rfind("s.tunelet:1: screenshot: cannot write '/nonexistent-dir/shot.png'", 0), 0u)
      << err.str();
}

}  // namespace
}  // namespace Quillmark::Platform::Draw
