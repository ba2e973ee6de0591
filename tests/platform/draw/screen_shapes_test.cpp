// The one screen on every shape of window a child may hold: phones and tablets both ways up, laptops and
// televisions, with the banner's strip kept and without ads. Read from the automation's dump, as an outside tool
// would see it: how much of the window is bare backdrop, whether the keys take the width, whether every touch
// target is finger-sized where the size of the screen is known, and, in Learn A Tune, whether the instruments are
// still in reach beside the tune buttons. A picture of each is left in the build tree for a reviewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/runner.hpp"
#include "cli/script.hpp"
#include "json_value.hpp"
#include "platform/draw/screen.hpp"
#include "platform/draw/screenshot.hpp"

namespace Quillmark::Platform::Draw {
namespace {

namespace fs = std::filesystem;
using Tunelet::TestSupport::Json;

struct Shape {
  const char* name;
  int w, h;
  double diagonalInches;  // 0: not a known device, no size in millimetres
  double minTargetMm;
  bool ads;
};

constexpr Shape kShapes[] = {
    {"tablet-10in", 1280, 800, 10.1, 9, true},
    {"tablet-10in-upright", 800, 1280, 10.1, 9, true},
    {"phone-6.4in", 2340, 1080, 6.4, 7, true},
    {"phone-6.4in-no-ads", 2340, 1080, 6.4, 7, false},
    {"small", 800, 480, 0, 0, true},
    {"tablet-4x3", 1024, 768, 0, 0, true},
    {"tablet-4x3-upright", 768, 1024, 0, 0, true},
    {"laptop", 1920, 1080, 0, 0, true},
    {"television", 3840, 2160, 0, 0, true},
    {"tablet-16x10-no-ads", 2560, 1600, 0, 0, false},
};

constexpr double kMaxBare = 0.08;

struct Box {
  double x, y, w, h;
};

Box RectOf(const Json& o) {
  return {o["rect"][0].number, o["rect"][1].number, o["rect"][2].number, o["rect"][3].number};
}

bool Under(const std::string& path, const std::string& root) { return path.rfind(root + "/", 0) == 0; }

// The share of [0, length) that no interval covers.
double Bare(std::vector<std::pair<double, double>> spans, double length) {
  std::sort(spans.begin(), spans.end());
  double covered = 0, reach = 0;
  for (auto [a, b] : spans) {
    a = std::clamp(a, 0.0, length);
    b = std::clamp(b, 0.0, length);
    if (b <= reach) continue;
    covered += b - std::max(a, reach);
    reach = b;
  }
  return 1 - covered / length;
}

struct Screen {
  Json dump;
  std::vector<const Json*> objects;
  const Json* Find(const std::string& name) const {
    for (const Json* o : objects)
      if ((*o)["name"].string == name) return o;
    return nullptr;
  }
};

// The dump of a run at the shape, in Freestyle or in Learn A Tune, and its picture in the build tree.
Json DumpAt(const Shape& s, bool learning) {
  Tunelet::Cli::RunOptions options;
  options.screenshot = &SaveScreenshot;
  options.assets = TUNELET_TEST_ASSETS;
  options.width = s.w;
  options.height = s.h;
  options.ads = s.ads;
  const fs::path dir = fs::path(TUNELET_TEST_WORK) / "screens";
  fs::create_directories(dir);
  const std::string picture = (dir / (std::string(s.name) + (learning ? "-learn" : "-free") + ".png")).string();
  // Past the banner's arrival, so the strip shows what it holds.
  std::string script = "wait 6\n";
  if (learning) script += "click songplayBtn\nframes 2\nclick ButtonHappyBirthday\nframes 2\n";
  script += "screenshot " + picture + "\ndump\n";
  const Tunelet::Cli::ParseResult parsed = Tunelet::Cli::ParseScript(script, "shape.tunelet");
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  std::ostringstream out, err;
  Tunelet::Cli::Runner runner(options, out, err);
  EXPECT_EQ(runner.Run(parsed.script), Tunelet::Cli::kExitOk) << err.str();
  return Json::Parse(out.str());
}

TEST(ScreenShapes, EveryShapeIsFilledAndEveryTargetIsFingerSized) {
  for (const Shape& s : kShapes) {
    for (const bool learning : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (learning ? " learn" : " free"));
      const Json dump = DumpAt(s, learning);
      ASSERT_TRUE(dump.Has("objects"));
      std::vector<std::pair<double, double>> xs, ys;
      std::vector<Box> keys, targets, instruments, tunes;
      for (size_t i = 0; i < dump["objects"].size(); ++i) {
        const Json& o = dump["objects"][i];
        const std::string path = o["path"].string;
        if (!o["active"].boolean || !Under(path, "Canvas")) continue;
        const Box r = RectOf(o);
        if (!o["sprite"].IsNull() || !o["text"].IsNull()) {
          xs.push_back({r.x, r.x + r.w});
          ys.push_back({r.y, r.y + r.h});
        }
        const std::string name = o["name"].string;
        if (Under(path, "Canvas/panelNotes") && name.rfind("note", 0) == 0) keys.push_back(r), targets.push_back(r);
        if (Under(path, "Canvas/topPanel") && name.size() > 3 && name.compare(name.size() - 3, 3, "Btn") == 0)
          targets.push_back(r);
        if (Under(path, "Canvas/instrumentsPanel") && name.size() > 3 &&
            name.compare(name.size() - 3, 3, "Btn") == 0)
          instruments.push_back(r), targets.push_back(r);
        if (Under(path, "Canvas/panelSongs") && name.rfind("Button", 0) == 0)
          tunes.push_back(r), targets.push_back(r);
      }
      const Json& screen = dump["screen"];
      EXPECT_EQ(screen["bannerStrip"].IsNull(), !s.ads);
      if (s.ads) {
        const Json& strip = screen["bannerStrip"];
        xs.push_back({strip[0].number, strip[0].number + strip[2].number});
        ys.push_back({strip[1].number, strip[1].number + strip[3].number});
        EXPECT_TRUE(screen["banner"].boolean);
      }
      const double bareX = Bare(xs, s.w), bareY = Bare(ys, s.h);
      EXPECT_LE(bareX, kMaxBare);
      EXPECT_LE(bareY, kMaxBare);

      ASSERT_EQ(keys.size(), 8u);
      const Json& play = screen["play"];
      const double keysSpan = keys.back().x + keys.back().w - keys.front().x;
      EXPECT_GE(keysSpan, 0.92 * play[2].number) << "the keys leave the width unused";

      ASSERT_EQ(instruments.size(), 16u) << "every instrument is on screen in every mode";
      EXPECT_EQ(tunes.size(), learning ? 26u : 0u);
      for (const Box& b : instruments) {
        EXPECT_GE(b.x, 0);
        EXPECT_LE(b.x + b.w, s.w + 0.5);
        EXPECT_LE(b.y + b.h, play[1].number + play[3].number + 0.5);
        for (const Box& t : tunes) EXPECT_LE(b.y + b.h, t.y) << "a tune button lies over an instrument";
      }

      double smallest = 1e9;
      for (const Box& t : targets) smallest = std::min({smallest, t.w, t.h});
      const double pixelsPerMm = s.diagonalInches > 0 ? std::hypot(s.w, s.h) / s.diagonalInches / 25.4 : 0;
      if (pixelsPerMm > 0) {
        EXPECT_GE(smallest / pixelsPerMm, s.minTargetMm) << "smallest target " << smallest << " px";
      }
      std::printf(
          "%-22s %-5s %4dx%-4d bare x %4.1f%% y %4.1f%%  smallest target %5.1f px%s\n", s.name,
          learning ? "learn" : "free", s.w, s.h, bareX * 100, bareY * 100, smallest,
          pixelsPerMm > 0 ? (" = " + std::to_string(smallest / pixelsPerMm).substr(0, 4) + " mm").c_str() : "");
    }
  }
}

}  // namespace
}  // namespace Quillmark::Platform::Draw

namespace Quillmark::Platform::Draw {
namespace {

// The banner's words and the status line on every shape: the banner's words take a fair share of its strip (in
// one line, or two on an upright screen's narrow strip) and stay inside its plaque; the status line's letters end
// well clear of the screen's edge, by at least twice the mode buttons' margin on the other side.
TEST(ScreenShapes, TheBannersWordsAndTheStatusLineSuitTheShape) {
  constexpr double kLeastShareOfStrip = 0.22;
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const ScreenFrame frame = ScreenFrame::For(s.w, s.h, true);
    const TextLines words = BannerWords(frame);
    EXPECT_LE(words.lines.size(), 2u);
    EXPECT_GE(words.size, kLeastShareOfStrip * frame.bannerStrip.h) << "words too small for the strip";
    const Rect box = BannerTextRect(frame), letters = TextBox(box, words);
    EXPECT_GE(letters.x, box.x);
    EXPECT_LE(letters.x + letters.w, box.x + box.w);
    EXPECT_LE(letters.h, frame.bannerStrip.h);

    const Json dump = DumpAt(s, false);
    const Json* status = nullptr;
    const Json* firstMode = nullptr;
    for (const Json& o : dump["objects"].items) {
      if (o["name"].string == "statusText") status = &o;
      if (o["name"].string == "freestyleBtn") firstMode = &o;
    }
    ASSERT_TRUE(status && firstMode);
    const double right = (*status)["textRect"][0].number + (*status)["textRect"][2].number;
    const double edge = dump["screen"]["play"][0].number + dump["screen"]["play"][2].number;
    EXPECT_GE(edge - right, 2 * (RectOf(*firstMode).x - dump["screen"]["play"][0].number))
        << "the status line's end";
  }
}

}  // namespace
}  // namespace Quillmark::Platform::Draw
