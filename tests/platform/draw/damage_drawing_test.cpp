// Drawing only what changed must show what drawing everything shows. A session is played on the real scene (key
// taps, two fingers at once, the banner coming, the information panel sliding in and out, a grown-up's dialog
// fading in and out, Learn A Tune to the tune's end with its celebration, the full-screen ad) and every frame is
// drawn twice: by a painter that draws only the rectangles that changed over its last frame, and by one that
// draws the whole frame. The two targets must hold the same pixels after every frame. Alongside, the story checks
// that the damage is what makes the saving: a resting frame draws nothing, a key press a small part of the
// screen, and a sliding or fading part is composited over a layer kept of what lies beneath it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Platform::Draw::Painter;

struct Target {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, &SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer{nullptr, &SDL_DestroyRenderer};
  std::unique_ptr<Painter> painter;

  Target(int w, int h, bool damage) {
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    renderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
    painter = std::make_unique<Painter>(renderer.get(), TUNELET_TEST_ASSETS);
    painter->SetDamageDrawing(damage);
  }
  ~Target() { painter.reset(); }
};

struct Size {
  const char* name;
  int w, h;
  bool wholeStory;  // the whole session, or only a tap, the panel's slide and a dialog (a dense screen is slow)
};

class DamageDrawing : public TuneletTest, public ::testing::WithParamInterface<Size> {
 protected:
  DamageDrawing() : frame_(Platform::ScreenFrame::For(GetParam().w, GetParam().h, true)) {
    scene().SetSurface(frame_.layout.surface, frame_.WindowInLayout());
    Frames(2);
  }

  // Runs frames, drawing each both ways and comparing them.
  void Frames(int n) {
    for (int i = 0; i < n && !HasFatalFailure(); ++i) {
      Step();
      Draw();
    }
  }
  void Draw() {
    Platform::Draw::DrawScreen(*parts_.painter, scene(), frame_, ads_);
    Platform::Draw::DrawScreen(*whole_.painter, scene(), frame_, ads_);
    SDL_RenderFlush(parts_.renderer.get());
    SDL_RenderFlush(whole_.renderer.get());
    ++drawn_;
    drawnArea_ = 0;
    for (const SDL_Rect& r : parts_.painter->Damaged()) drawnArea_ += double(r.w) * r.h;
    drawnArea_ /= double(GetParam().w) * GetParam().h;
    const SDL_Surface* a = parts_.surface.get();
    const SDL_Surface* b = whole_.surface.get();
    for (int y = 0; y < a->h; ++y) {
      const auto* ra = static_cast<const uint32_t*>(a->pixels) + y * a->pitch / 4;
      const auto* rb = static_cast<const uint32_t*>(b->pixels) + y * b->pitch / 4;
      if (std::memcmp(ra, rb, size_t(a->w) * 4) == 0) continue;
      int x = 0;
      while (ra[x] == rb[x]) ++x;
      const std::filesystem::path out = std::filesystem::path(TUNELET_TEST_WORK) / "damage";
      std::filesystem::create_directories(out);
      const std::string stem = (out / (std::string(GetParam().name) + "-frame" + std::to_string(drawn_))).string();
      IMG_SavePNG(parts_.surface.get(), (stem + "-parts.png").c_str());
      IMG_SavePNG(whole_.surface.get(), (stem + "-whole.png").c_str());
      FAIL() << "frame " << drawn_ << " (" << step_ << ") differs first at " << x << "," << y << ": " << std::hex
             << ra[x] << " drawn in parts, " << rb[x] << " drawn whole; pictures in " << stem << "-*.png";
    }
  }
  void ClickOn(const std::string& name) {
    MouseDown(name);
    Frames(1);
    MouseUp(name);
    Frames(1);
  }
  void Story(const char* step) {
    step_ = step;
    SCOPED_TRACE(step);
  }
  // The key lit for the next note of the tune, or "".
  std::string LitKey() {
    for (const KeyCase& k : kKeyCases)
      if (SpriteOf(k.object) == std::string("spNoteHilite") + k.stem) return k.object;
    return "";
  }

  Platform::ScreenFrame frame_;
  Platform::AdsView ads_;
  Target parts_{GetParam().w, GetParam().h, true};
  Target whole_{GetParam().w, GetParam().h, false};
  int drawn_ = 0;
  double drawnArea_ = 0;  // the share of the screen the last frame drew in parts
  const char* step_ = "start";
};

TEST_P(DamageDrawing, EveryFrameDrawnInPartsShowsWhatTheWholeFrameShows) {
  Story("rest");
  Frames(30);
  EXPECT_EQ(drawnArea_, 0) << "a resting frame draws nothing";

  Story("a key tapped and held");
  Touch(1, "noteC1");
  Frames(1);
  EXPECT_GT(drawnArea_, 0);
  EXPECT_LT(drawnArea_, 0.2) << "a key press draws its key, not the screen";
  Frames(8);
  Lift(1);
  Frames(30);
  ASSERT_FALSE(HasFatalFailure());

  Story("the information panel slides in and out");
  ClickOn("infoBtn");
  bool layered = false;
  for (int i = 0; i < 40 && !HasFatalFailure(); ++i) {
    Frames(1);
    layered = layered || parts_.painter->layerKept();
  }
  EXPECT_TRUE(layered) << "the slide is composited over a layer of what lies beneath";
  ClickOn("exitInfoBtn");
  Frames(40);
  ASSERT_FALSE(HasFatalFailure());

  Story("a grown-up's dialog fades in and is answered");
  ClickOn("infoBtn");
  Frames(30);
  ClickOn("privacyBtn");
  Frames(20);
  ClickOn("privacyPolicyLink");
  Frames(30);
  ASSERT_FALSE(Dialogs().empty()) << "the grown-up's question";
  Key("escape");
  Frames(30);
  EXPECT_TRUE(Dialogs().empty()) << "the back key answered it";
  ClickOn("closePrivacyBtn");
  Frames(20);
  ClickOn("exitInfoBtn");
  Frames(40);
  ASSERT_FALSE(HasFatalFailure());
  if (!GetParam().wholeStory) return;

  Story("two fingers at once, and the banner comes");
  Touch(1, "noteE");
  Touch(2, "noteG");
  Frames(3);
  ads_.banner = true;
  Frames(3);
  Lift(1);
  Frames(2);
  Lift(2);
  Frames(30);

  Story("Learn A Tune to the end of the tune, with its celebration");
  ClickOn("songplayBtn");
  Frames(20);
  ClickOn("ButtonLondonBridge");
  Frames(110);  // the tune's name is shown, then its first key lights and pulses
  int played = 0;
  for (; played < 80 && !HasFatalFailure(); ++played) {
    const std::string lit = LitKey();
    if (lit.empty()) break;
    ClickOn(lit);
    Frames(3);
  }
  EXPECT_GT(played, 5);
  EXPECT_TRUE(LitKey().empty()) << "the tune came to its end";
  Frames(150);
  ClickOn("freestyleBtn");
  Frames(20);

  Story("the full-screen ad comes and goes");
  ads_.interstitial = true;
  Frames(5);
  ads_.interstitial = false;
  Frames(5);
}

void PrintTo(const Size& s, std::ostream* os) { *os << s.name; }

constexpr Size kSizes[] = {
    {"tablet", 1280, 800, true}, {"phone-upright", 540, 1170, true}, {"dense", 2560, 1600, false}};

INSTANTIATE_TEST_SUITE_P(Sizes, DamageDrawing, ::testing::ValuesIn(kSizes), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
