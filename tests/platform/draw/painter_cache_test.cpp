// What the painter keeps between frames: textures a frame no longer draws go after the draws they are given,
// what is on screen stays, and a picture kept at its own shape shares its texture with the same picture stretched
// to that size. Drawn offscreen with SDL's software renderer on the built scene.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/draw/painter.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Platform::Draw {
namespace {

constexpr int kWidth = 640, kHeight = 400;

class PainterCache : public ::testing::Test {
 protected:
  HeadlessHost headless{TUNELET_TEST_ASSETS, 1, 1.0 / 60};
  Tunelet::SceneRefs refs = Tunelet::BuildScene(headless.host());
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer{SDL_CreateSoftwareRenderer(surface.get()),
                                                                         &SDL_DestroyRenderer};
  std::unique_ptr<Painter> painter = std::make_unique<Painter>(renderer.get(), TUNELET_TEST_ASSETS);
  const LayoutTransform layout = LayoutTransform::Fit(kWidth, kHeight);

  void SetUp() override {
    ASSERT_TRUE(renderer);
    headless.StepFrame();
  }
  void TearDown() override { painter.reset(); }
  void DrawScene() { painter->DrawScene(headless.host().scene(), layout); }
};

// A status text shown once and then no more is kept for exactly the draws it is given, whatever that number;
// the scene's own textures are drawn every time and survive even the tightest pass.
TEST_F(PainterCache, WhatNoRecentDrawUsedGoesAndWhatIsShownStays) {
  DrawScene();
  const size_t sceneTextures = painter->TextureCount();
  const size_t sceneBytes = painter->TextureBytes();
  ASSERT_GT(sceneTextures, 10u);
  for (const uint64_t later : {0u, 1u, 5u, 60u}) {
    SCOPED_TRACE(later);
    DrawScene();
    painter->DrawText("Well done! " + std::to_string(later), 40, {0, 0, 0, 1}, {10, 10, 300, 60});
    EXPECT_EQ(painter->TextureCount(), sceneTextures + 1);
    for (uint64_t i = 0; i < later; ++i) DrawScene();
    painter->Evict(later + 1);  // the draw that showed it is still among the last later + 1
    EXPECT_EQ(painter->TextureCount(), sceneTextures + 1);
    painter->Evict(later == 0 ? 1 : later);
    EXPECT_EQ(painter->TextureCount(), later == 0 ? sceneTextures + 1 : sceneTextures);
    painter->Evict(1);
    EXPECT_EQ(painter->TextureCount(), later == 0 ? sceneTextures + 1 : sceneTextures);
    DrawScene();
    painter->Evict(1);
    EXPECT_EQ(painter->TextureCount(), sceneTextures);
    EXPECT_EQ(painter->TextureBytes(), sceneBytes);
  }
}

// A layout that changes (here: pictures drawn at another size for a while) leaves no textures of the old size
// once the draws it was given have passed.
TEST_F(PainterCache, PicturesOfAnOldSizeGoOnceNotDrawn) {
  DrawScene();
  const size_t sceneBytes = painter->TextureBytes();
  for (int size = 100; size < 140; size += 4) {
    DrawScene();
    ASSERT_TRUE(painter->DrawPicture("sprites/spCloseButton", {0, 0, size, size}));
  }
  EXPECT_GT(painter->TextureBytes(), sceneBytes + size_t{4} * 100 * 100 * 10);
  DrawScene();
  painter->Evict(1);
  EXPECT_EQ(painter->TextureBytes(), sceneBytes);
}

// The same picture at the same pixel size is one texture, whether asked for at its own shape in a larger box or
// stretched over exactly the size that shape gives.
TEST_F(PainterCache, APictureAtItsOwnShapeSharesTheStretchedOnesTexture) {
  painter->DrawPicture("sprites/spBackdrop", {0, 0, 320, 200});  // 16:10 of its own
  const size_t one = painter->TextureCount();
  painter->DrawPicture("sprites/spBackdrop", {0, 0, 320, 400}, {}, true);
  painter->DrawPicture("sprites/spBackdrop", {0, 0, 500, 200}, {}, true);
  EXPECT_EQ(painter->TextureCount(), one);
  EXPECT_EQ(painter->TextureBytes(), size_t{4} * 320 * 200);
}

// On a screen with two window pixels to a layout pixel, a picture the scene names soft (the top bar) is
// rasterised at half its size and a crisp one (a key's letter) whole; at the usual density both are whole. The
// painter knows no picture by name: a scene that names the letter soft instead gets the letter halved.
TEST(PainterDensity, SoftPicturesAreHalvedOnlyOnADenseScreen) {
  struct Case {
    int w, h;  // the window
    const char* picture;
    bool letterSoft;  // the scene names the key's letter soft instead of the top bar
    size_t bytes;     // what drawing it stretched over 400 x 200 keeps
  };
  const Case cases[] = {{2560, 1600, "sprites/spTopPanel", false, size_t{4} * 200 * 100},
                        {2560, 1600, "sprites/spNoteFaceC1", false, size_t{4} * 400 * 200},
                        {1280, 800, "sprites/spTopPanel", false, size_t{4} * 400 * 200},
                        {1280, 800, "sprites/spNoteFaceC1", false, size_t{4} * 400 * 200},
                        {2560, 1600, "sprites/spTopPanel", true, size_t{4} * 400 * 200},
                        {2560, 1600, "sprites/spNoteFaceC1", true, size_t{4} * 200 * 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.picture +
                 (c.letterSoft ? " (letter soft)" : ""));
    HeadlessHost headless{TUNELET_TEST_ASSETS, 1, 1.0 / 60};
    Tunelet::BuildScene(headless.host());
    if (c.letterSoft) headless.host().resources().pictureRoles().soft = {"sprites/spNoteFaceC1"};
    headless.StepFrame();
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{
        SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer{
        SDL_CreateSoftwareRenderer(surface.get()), &SDL_DestroyRenderer};
    ASSERT_TRUE(renderer);
    {
      Painter painter(renderer.get(), TUNELET_TEST_ASSETS);
      painter.DrawScene(headless.host().scene(), LayoutTransform::Fit(c.w, c.h));
      const size_t before = painter.TextureBytes();
      ASSERT_TRUE(painter.DrawPicture(c.picture, {0, 0, 400, 200}));
      EXPECT_EQ(painter.TextureBytes() - before, c.bytes);
    }
  }
}

}  // namespace
}  // namespace Quillmark::Platform::Draw
