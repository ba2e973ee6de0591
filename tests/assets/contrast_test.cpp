// A child finds a key, an instrument or a tune by its picture, so each picture must stand out from what it is drawn
// on. The sprites are rasterised the way the painter does it and the WCAG 2.1 contrast ratio is taken between the
// pixels actually drawn: a colour changed in an SVG, or a gradient the rasteriser paints differently from a
// browser, shows up here.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kSprites = std::string(TUNELET_TEST_ASSETS) + "/sprites/";

// Big enough that a point inside a stroke of two or three viewBox units lands well clear of its antialiased edge.
constexpr int kBox = 600;

struct Point {
  double x, y;  // fractions of the sprite's own viewBox
};

struct Rgba {
  std::uint8_t r, g, b, a;
};

double Channel(std::uint8_t c) {
  const double s = c / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double Luminance(Rgba c) { return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b); }

double Ratio(Rgba a, Rgba b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(Rgba c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x/%u", c.r, c.g, c.b, c.a);
  return text;
}

struct Surface {
  SDL_Surface* s = nullptr;
  Surface() = default;
  explicit Surface(SDL_Surface* raw) : s(raw) {}
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  Surface(Surface&& o) noexcept : s(o.s) { o.s = nullptr; }
  Surface& operator=(Surface&& o) noexcept {
    std::swap(s, o.s);
    return *this;
  }
  ~Surface() {
    if (s) SDL_FreeSurface(s);
  }
  Rgba At(Point p) const {
    const int x = std::clamp(static_cast<int>(p.x * s->w), 0, s->w - 1);
    const int y = std::clamp(static_cast<int>(p.y * s->h), 0, s->h - 1);
    const auto* px = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {px[0], px[1], px[2], px[3]};
  }
};

// Fitted into the box keeping its aspect, as the painter asks for it.
Surface Rasterise(const std::string& name) {
  SDL_RWops* rw = SDL_RWFromFile((kSprites + name).c_str(), "rb");
  if (!rw) return Surface{};
  SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, kBox, kBox);
  SDL_RWclose(rw);
  if (!raw) return Surface{};
  Surface rgba{SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0)};
  SDL_FreeSurface(raw);
  return rgba;
}

// The sprite over what it is drawn on, stretched to the sprite's size (a key face goes over a key).
Surface Composite(const Surface& under, const Surface& over) {
  Surface out{SDL_CreateRGBSurfaceWithFormat(0, over.s->w, over.s->h, 32, SDL_PIXELFORMAT_RGBA32)};
  SDL_SetSurfaceBlendMode(under.s, SDL_BLENDMODE_NONE);
  SDL_BlitScaled(under.s, nullptr, out.s, nullptr);
  SDL_SetSurfaceBlendMode(over.s, SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(over.s, nullptr, out.s, nullptr);
  return out;
}

struct Check {
  std::string sprite;
  std::string under;  // drawn first, or empty; the background points are read from it alone
  std::vector<Point> fg;
  std::vector<Point> bg;
  double ratio;
  const Rgba* ink = nullptr;  // a colour the painter draws instead of foreground points
};

// Text the painter writes: the names on the instrument cards' strip, the title and tagline on the house picture.
constexpr Rgba kNameInk{0x26, 0x2a, 0x40, 255};
constexpr Rgba kTitleInk{0xff, 0xff, 0xff, 255};

constexpr double kGraphic = 3.0;
constexpr double kText = 4.5;

struct Picture {
  const char* name;
  std::vector<Point> outline;  // points on the picture's dark outline or body
};

std::vector<Check> Checks() {
  std::vector<Check> checks;

  const Picture instruments[] = {
      {"steeldrum", {{0.500, 0.440}, {0.667, 0.420}, {0.500, 0.140}}},
      {"flute", {{0.172, 0.430}, {0.369, 0.388}, {0.607, 0.337}}},
      {"electricguitar", {{0.888, 0.166}, {0.162, 0.442}, {0.518, 0.578}}},
      {"piano", {{0.488, 0.370}, {0.875, 0.678}, {0.882, 0.086}}},
      {"saxophone", {{0.698, 0.074}, {0.442, 0.606}, {0.285, 0.318}}},
      {"organ", {{0.418, 0.358}, {0.915, 0.650}, {0.082, 0.646}}},
      {"guitar", {{0.457, 0.440}, {0.220, 0.518}, {0.810, 0.155}}},
      {"clarinet", {{0.354, 0.266}, {0.492, 0.395}, {0.705, 0.555}}},
      {"trombone", {{0.265, 0.518}, {0.265, 0.462}, {0.265, 0.574}}},
      {"bell", {{0.828, 0.398}, {0.092, 0.398}, {0.462, 0.202}}},
      {"violin", {{0.565, 0.278}, {0.212, 0.634}, {0.492, 0.602}}},
      {"harp", {{0.732, 0.270}, {0.325, 0.638}, {0.742, 0.262}}},
      {"cello", {{0.480, 0.300}, {0.500, 0.060}, {0.667, 0.600}, {0.283, 0.565}}},
      {"banjo", {{0.115, 0.482}, {0.532, 0.518}, {0.338, 0.246}}},
      {"recorder", {{0.500, 0.370}, {0.500, 0.490}, {0.500, 0.168}}},
      {"xylophone", {{0.518, 0.430}, {0.192, 0.230}, {0.205, 0.626}}},
  };
  // The card at the top of the picture area and low in it, clear of every instrument; the name strip across.
  const std::vector<Point> card = {{0.10, 0.10}, {0.94, 0.66}};
  const std::vector<Point> strip = {{0.15, 0.86}, {0.50, 0.86}, {0.85, 0.86}};
  for (const Picture& p : instruments)
    for (const char* look : {"", "Sel"}) {
      const std::string sprite = std::string("sp_") + p.name + look + ".svg";
      checks.push_back({sprite, "", p.outline, card, kGraphic});
      checks.push_back({sprite, "", {}, strip, kText, &kNameInk});
    }

  // The letter sits on the face's white circle, and the note above it on a white badge of its own, in the same ink
  // on every key: one look that reads whatever the key's colour.
  const struct {
    const char* stem;
    std::vector<Point> letter;
  } keys[] = {
      {"C1", {{0.358, 0.658}, {0.655, 0.782}, {0.602, 0.492}}}, {"D", {{0.632, 0.658}, {0.358, 0.842}}},
      {"E", {{0.492, 0.658}, {0.628, 0.852}, {0.632, 0.468}}},  {"F", {{0.392, 0.632}, {0.638, 0.475}}},
      {"G", {{0.665, 0.678}, {0.312, 0.652}, {0.505, 0.462}}},  {"A", {{0.535, 0.692}, {0.328, 0.842}}},
      {"B", {{0.592, 0.662}, {0.368, 0.478}, {0.368, 0.842}}},  {"C2", {{0.358, 0.658}, {0.655, 0.782}}},
  };
  const std::vector<Point> note = {{0.506, 0.215}, {0.514, 0.064}, {0.455, 0.245}};
  const std::vector<Point> badge = {{0.38, 0.18}, {0.62, 0.28}, {0.50, 0.02}};
  const std::vector<Point> circle = {{0.50, 0.40}, {0.50, 0.92}, {0.25, 0.66}};
  for (const auto& k : keys) {
    const std::string face = std::string("spNoteFace") + k.stem + ".svg";
    checks.push_back({face, "", k.letter, circle, kText});
    checks.push_back({face, "", note, badge, kText});
  }

  const Picture tunes[] = {
      {"allouette", {{0.348, 0.492}, {0.968, 0.368}}},
      {"amazingGrace", {{0.395, 0.428}, {0.942, 0.198}}},
      {"auldLangSyne", {{0.188, 0.535}, {0.838, 0.562}}},
      {"awayInAManger", {{0.608, 0.558}, {0.498, 0.018}}},
      {"brahmsLullaby", {{0.505, 0.578}, {0.718, 0.038}}},
      {"dannyBoy", {{0.758, 0.485}, {0.115, 0.502}}},
      {"frereJaques", {{0.262, 0.602}, {0.802, 0.278}}},
      {"goingHome", {{0.472, 0.615}, {0.735, 0.175}}},
      {"happyBirthday", {{0.388, 0.602}, {0.952, 0.902}}},
      {"hushLittleBaby", {{0.128, 0.465}, {0.932, 0.952}}},
      {"jingleBells", {{0.878, 0.452}, {0.122, 0.758}}},
      {"joyToTheWorld", {{0.918, 0.488}, {0.068, 0.535}}},
      {"londonBridge", {{0.458, 0.515}, {0.955, 0.922}}},
      {"maryHadALittleLamb", {{0.465, 0.772}, {0.885, 0.238}}},
      {"merryChristmas", {{0.762, 0.642}, {0.498, 0.018}}},
      {"oHSuzanna", {{0.335, 0.595}, {0.192, 0.025}}},
      {"oHolyNight", {{0.642, 0.628}, {0.008, 0.965}}},
      {"odeToJoy", {{0.305, 0.568}, {0.888, 0.492}}},
      {"oldMacdonald", {{0.418, 0.665}, {0.698, 0.115}}},
      {"saintsGoMarchingIn", {{0.745, 0.492}, {0.032, 0.045}}},
      {"scarboroughFair", {{0.865, 0.692}, {0.098, 0.558}}},
      {"scotlandTheBrave", {{0.438, 0.618}, {0.518, 0.035}}},
      {"silentNight", {{0.262, 0.438}, {0.922, 0.762}}},
      {"twinkleStar", {{0.798, 0.518}, {0.052, 0.392}}},
      {"yankeeDoodle", {{0.688, 0.408}, {0.075, 0.618}}},
      {"youAreMySunshine", {{0.235, 0.508}, {0.975, 0.495}}},
  };
  const std::vector<Point> tuneCard = {{0.50, 0.16}, {0.50, 0.84}};
  for (const Picture& p : tunes)
    for (const char* cardSprite : {"spSongButton.svg", "spSongButtonSel.svg"})
      checks.push_back({std::string("tunes/") + p.name + ".svg", cardSprite, p.outline, tuneCard, kGraphic});

  // The buttons' own symbols against their buttons.
  const std::vector<Point> modeCard = {{0.08, 0.45}, {0.50, 0.90}};
  for (const char* look : {"", "Sel"}) {
    const std::string sel = look;
    checks.push_back({"spFreestyle" + sel + ".svg", "", {{0.396, 0.656}, {0.538, 0.395}}, modeCard, kGraphic});
    checks.push_back({"spSongplay" + sel + ".svg", "", {{0.167, 0.467}}, modeCard, kGraphic});
    checks.push_back(
        {"spSongplay" + sel + ".svg", "", {{0.3125, 0.50}, {0.542, 0.433}}, {{0.50, 0.244}}, kGraphic});
    checks.push_back({"spRandom" + sel + ".svg", "", {{0.215, 0.576}}, {{0.50, 0.10}, {0.12, 0.85}}, kGraphic});
    checks.push_back({"spRandom" + sel + ".svg",
                      "",
                      {{0.50, 0.511}, {0.327, 0.391}, {0.612, 0.327}, {0.388, 0.696}, {0.673, 0.631}},
                      {{0.44, 0.36}},
                      kGraphic});
  }
  checks.push_back({"spInfoBtn.svg", "", {{0.365, 0.489}}, modeCard, kGraphic});
  checks.push_back({"spInfoBtn.svg", "", {{0.50, 0.333}, {0.50, 0.556}}, {{0.365, 0.489}}, kText});

  // The celebration's star: its face must read on its gold.
  checks.push_back(
      {"spCelebrationStar.svg", "", {{0.41, 0.51}, {0.59, 0.51}}, {{0.339, 0.758}, {0.762, 0.448}}, kGraphic});
  checks.push_back(
      {"spCloseButton.svg", "", {{0.50, 0.50}, {0.375, 0.375}}, {{0.50, 0.167}, {0.25, 0.50}}, kGraphic});
  checks.push_back(
      {"spPersonalAdsOn.svg", "", {{0.154, 0.485}, {0.331, 0.485}}, {{0.46, 0.25}, {0.46, 0.80}}, kText});
  checks.push_back({"spPersonalAdsOn.svg", "", {{0.735, 0.608}}, {{0.754, 0.231}}, kGraphic});
  checks.push_back(
      {"spPersonalADSOff.svg", "", {{0.465, 0.485}, {0.638, 0.485}}, {{0.55, 0.20}, {0.55, 0.82}}, kText});
  checks.push_back({"spPersonalADSOff.svg", "", {{0.246, 0.485}}, {{0.246, 0.215}}, kGraphic});
  checks.push_back({"spAnalyticsBtn.svg",
                    "",
                    {{0.277, 0.692}, {0.646, 0.308}, {0.723, 0.523}},
                    {{0.15, 0.20}, {0.85, 0.20}},
                    kGraphic});
  checks.push_back({"spPolicyLinkBtn.svg", "", {{0.292, 0.462}}, {{0.15, 0.50}}, kGraphic});
  checks.push_back({"spPolicyLinkBtn.svg", "", {{0.462, 0.415}}, {{0.462, 0.469}}, kGraphic});
  checks.push_back({"spPrivacyBtn.svg", "", {{0.292, 0.417}}, {{0.10, 0.50}}, kGraphic});
  checks.push_back({"spPrivacyBtn.svg", "", {{0.417, 0.604}}, {{0.50, 0.708}}, kGraphic});
  checks.push_back({"spExitInfoBtn.svg", "", {{0.375, 0.225}}, {{0.15, 0.35}}, kGraphic});
  checks.push_back({"spHouseInterstitial.svg",
                    "",
                    {},
                    {{0.20, 0.12}, {0.50, 0.25}, {0.80, 0.37}, {0.50, 0.45}, {0.20, 0.49}},
                    kText,
                    &kTitleInk});
  return checks;
}

TEST(ArtContrast, EveryPictureStandsOutFromWhatItIsDrawnOn) {
  for (const Check& c : Checks()) {
    SCOPED_TRACE(c.sprite + (c.under.empty() ? "" : " over " + c.under));
    Surface sprite = Rasterise(c.sprite);
    ASSERT_NE(sprite.s, nullptr) << IMG_GetError();
    Surface under;
    if (!c.under.empty()) {
      under = Rasterise(c.under);
      ASSERT_NE(under.s, nullptr) << IMG_GetError();
    }
    const Surface drawn = under.s ? Composite(under, sprite) : Surface{};
    const Surface& top = under.s ? drawn : sprite;
    const Surface& back = under.s ? under : sprite;

    std::vector<Rgba> fg;
    if (c.ink) fg.push_back(*c.ink);
    for (Point p : c.fg) fg.push_back(top.At(p));
    for (std::size_t i = 0; i < fg.size(); ++i)
      EXPECT_EQ(fg[i].a, 255) << "foreground point " << i << " is not on the picture: " << Hex(fg[i]);
    for (std::size_t j = 0; j < c.bg.size(); ++j) {
      const Rgba b = back.At(c.bg[j]);
      EXPECT_EQ(b.a, 255) << "background point " << j << " is off the card: " << Hex(b);
      for (std::size_t i = 0; i < fg.size(); ++i)
        EXPECT_GE(Ratio(fg[i], b), c.ratio)
            << Hex(fg[i]) << " on " << Hex(b) << " (fg " << i << ", bg " << j << ")";
    }
  }
}

}  // namespace
