// What the painter's shortcuts draw, pixel for pixel, against the plain way: a stand-in tile drawn in nine
// pieces from its corners against the whole tile rasterised, and an opaque picture copied in without blending
// against what blending it shows. Drawn offscreen with SDL's software renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/draw/painter.hpp"

namespace Quillmark::Platform::Draw {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr Target(int w, int h) {
  return {SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
}

uint32_t At(const SDL_Surface* s, int x, int y) {
  return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

// The largest difference of any colour channel between two pixels (drawn over an opaque ground, what shows).
int Distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  return most;
}

// Draws through a painter on a software renderer over `target`, filled with `under` first.
template <typename Draw>
void Paint(SDL_Surface* target, uint32_t under, Draw draw) {
  SDL_FillRect(target, nullptr, under);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(renderer, nullptr);
  {
    Painter painter(renderer, TUNELET_TEST_ASSETS);
    draw(painter);
    SDL_RenderFlush(renderer);
  }
  SDL_DestroyRenderer(renderer);
}

// The stand-in's look, rasterised whole at w x h: the reference the pieces must match.
SurfacePtr WholeTile(Color tint, int w, int h) {
  char svg[512];
  const auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  std::snprintf(svg, sizeof svg,
                "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d'><rect x='1' y='1' width='%d' "
                "height='%d' rx='%d' fill='#%02x%02x%02x' fill-opacity='%.3f' stroke='#000000' "
                "stroke-opacity='0.15' stroke-width='2'/></svg>",
                w, h, w - 2, h - 2, std::max(2, std::min(w, h) / 6), channel(tint.r), channel(tint.g),
                channel(tint.b), static_cast<double>(tint.a));
  SDL_RWops* rw = SDL_RWFromConstMem(svg, static_cast<int>(std::char_traits<char>::length(svg)));
  SurfacePtr surface{rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr, &SDL_FreeSurface};
  if (rw) SDL_RWclose(rw);  // the loader leaves its source open
  return surface;
}

// Wide and tall panels, a square, and tiles too small to cut: each drawn in pieces shows the whole tile's pixels
// (blended over the same ground), seams and stretched edges included.
TEST(PainterPixels, AStandInDrawnInPiecesIsTheWholeTile) {
  struct Case {
    int w, h;
    Color tint;
  };
  const Case cases[] = {{1200, 260, {0.9f, 0.94f, 0.99f, 1}},
                        {140, 700, {0.93f, 0.9f, 0.8f, 1}},
                        {300, 300, {0.2f, 0.6f, 0.3f, 0.5f}},
                        {20, 9, {1, 0, 0, 1}},
                        {7, 40, {0, 0, 1, 1}}};
  constexpr uint32_t kGround = 0xff406080;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const int margin = 5;
    SurfacePtr drawn = Target(c.w + 2 * margin, c.h + 2 * margin),
               expected = Target(c.w + 2 * margin, c.h + 2 * margin);
    Paint(drawn.get(), kGround, [&](Painter& p) { p.DrawSwatch(c.tint, {margin, margin, c.w, c.h}, c.w, c.h); });
    SurfacePtr tile = WholeTile(c.tint, c.w, c.h);
    ASSERT_TRUE(tile);
    SDL_FillRect(expected.get(), nullptr, kGround);
    SDL_SetSurfaceBlendMode(tile.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect at{margin, margin, c.w, c.h};
    SDL_BlitSurface(tile.get(), nullptr, expected.get(), &at);
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < drawn->h; ++y)
      for (int x = 0; x < drawn->w; ++x)
        if (const int d = Distance(At(drawn.get(), x, y), At(expected.get(), x, y)); d > worst) {
          worst = d;
          wx = x;
          wy = y;
        }
    EXPECT_LE(worst, 3) << "at " << wx << "," << wy;
  }
}

// A stand-in across a 4K screen keeps a tile of its corners, not the 13 MB of the whole.
TEST(PainterPixels, AStandInKeepsOnlyItsCorners) {
  SurfacePtr target = Target(64, 64);
  size_t bytes = 0;
  Paint(target.get(), 0xff000000, [&](Painter& p) {
    p.DrawSwatch({0.9f, 0.94f, 0.99f, 1}, {0, 0, 64, 64}, 3840, 840);
    bytes = p.TextureBytes();
  });
  EXPECT_GT(bytes, 0u);
  EXPECT_LT(bytes, size_t{4} * 3840 * 840 / 20);
}

// The backdrop is opaque and is copied in without blending; faded by a flourish it must still show what is
// under it, as any picture would.
TEST(PainterPixels, AnOpaquePictureCoversAndAFadedOneBlends) {
  constexpr uint32_t kRed = 0xffff0000;
  SurfacePtr whole = Target(160, 100), faded = Target(160, 100), alone = Target(160, 100);
  Paint(whole.get(), kRed, [](Painter& p) { ASSERT_TRUE(p.DrawPicture("sprites/spBackdrop", {0, 0, 160, 100})); });
  Paint(faded.get(), kRed, [](Painter& p) {
    ASSERT_TRUE(p.DrawPicture("sprites/spBackdrop", {0, 0, 160, 100}, {1, 1, 1, 0.5f}));
  });
  Paint(alone.get(), 0xff000000, [](Painter& p) { p.DrawPicture("sprites/spBackdrop", {0, 0, 160, 100}); });
  const uint32_t backdrop = At(alone.get(), 80, 90), red = kRed;
  EXPECT_EQ(At(whole.get(), 80, 90), backdrop) << "the red shows through an opaque picture";
  const uint32_t mixed = At(faded.get(), 80, 90);
  EXPECT_GT(Distance(mixed, backdrop), 40) << "a half-faded picture hides what is under it";
  EXPECT_GT(Distance(mixed, red), 40);
}

}  // namespace
}  // namespace Quillmark::Platform::Draw
