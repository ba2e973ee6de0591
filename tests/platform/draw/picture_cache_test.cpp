// Rasterised pictures kept on disk between runs: what is kept reads back whole, changed art or a damaged file
// finds nothing, the folder stays within its bound, and a painter's second run shows the same pixels as its first
// while reading them instead of rasterising. The pictures shipped with the assets are read for what the folder
// lacks, never written, ignored when stale or damaged, and cover the default window's first frame.
#include "platform/draw/picture_cache.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Platform::Draw {
namespace {

namespace fs = std::filesystem;

class PictureCacheTest : public ::testing::Test {
 protected:
  fs::path folder = fs::path(TUNELET_TEST_WORK) / ("pictures-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path shipped = folder.string() + "-shipped";
  void SetUp() override {
    fs::remove_all(folder);
    fs::remove_all(shipped);
  }
  void TearDown() override {
    fs::remove_all(folder);
    fs::remove_all(shipped);
  }
};

std::vector<uint32_t> Pattern(int w, int h, uint32_t seed) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint32_t>(i) * 2654435761u ^ seed;
  return p;
}

// Reads into a buffer of `pitch` bytes a row; the format it was kept in comes back in `format`.
bool ReadBack(const PictureCache& cache, const std::string& svg, int w, int h, int pitch,
              std::vector<uint32_t>& out, uint32_t& format) {
  std::vector<char> buffer(static_cast<size_t>(pitch) * static_cast<size_t>(h));
  const bool ok = cache.Read(svg, w, h, [&](uint32_t f, int& p) -> void* {
    format = f;
    p = pitch;
    return buffer.data();
  });
  out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; ok && y < h; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(w)],
                buffer.data() + static_cast<size_t>(y) * pitch, size_t{4} * static_cast<size_t>(w));
  return ok;
}

// Kept pixels come back whole into rows packed or padded, and only for the same text at the same size.
TEST_F(PictureCacheTest, WhatIsKeptReadsBackForTheSameArtAndSizeOnly) {
  const PictureCache cache(folder);
  const std::string svg = "<svg width='10' height='5'/>";
  const std::vector<uint32_t> pixels = Pattern(37, 11, 7);
  cache.Write(svg, 37, 11, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 37 * 4);
  for (const int pitch : {37 * 4, 37 * 4 + 12}) {
    SCOPED_TRACE(pitch);
    std::vector<uint32_t> back;
    uint32_t format = 0;
    ASSERT_TRUE(ReadBack(cache, svg, 37, 11, pitch, back, format));
    EXPECT_EQ(format, uint32_t{SDL_PIXELFORMAT_ARGB8888});
    EXPECT_EQ(back, pixels);
  }
  std::vector<uint32_t> back;
  uint32_t format = 0;
  EXPECT_FALSE(ReadBack(cache, svg + " ", 37, 11, 37 * 4, back, format)) << "changed art";
  EXPECT_FALSE(ReadBack(cache, svg, 38, 11, 38 * 4, back, format)) << "another size";
  EXPECT_FALSE(ReadBack(PictureCache({}), svg, 37, 11, 37 * 4, back, format)) << "no folder";
  EXPECT_TRUE(fs::is_empty(folder) == false);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().extension(), ".px") << "a half-written file left behind";
}

// A file cut short, grown, or of another kind is not read (and a later write puts the picture back).
TEST_F(PictureCacheTest, ADamagedFileFindsNothing) {
  const PictureCache cache(folder);
  const std::string svg = "<svg/>";
  const std::vector<uint32_t> pixels = Pattern(16, 16, 3);
  const fs::path file = cache.FileFor(svg, 16, 16);
  const auto damaged = [&](const char* what, auto&& damage) {
    SCOPED_TRACE(what);
    cache.Write(svg, 16, 16, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 16 * 4);
    damage();
    std::vector<uint32_t> back;
    uint32_t format = 0;
    EXPECT_FALSE(ReadBack(cache, svg, 16, 16, 16 * 4, back, format));
  };
  damaged("cut short", [&] { fs::resize_file(file, fs::file_size(file) - 1); });
  damaged("grown", [&] { fs::resize_file(file, fs::file_size(file) + 4); });
  damaged("another kind", [&] {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.write("PNG!", 4);
  });
  cache.Write(svg, 16, 16, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 16 * 4);
  std::vector<uint32_t> back;
  uint32_t format = 0;
  EXPECT_TRUE(ReadBack(cache, svg, 16, 16, 16 * 4, back, format));
}

// Past its bound the folder lets go of the pictures used longest ago; one just read stays.
TEST_F(PictureCacheTest, TheFolderKeepsToItsBoundOldestUseFirst) {
  const size_t one = 64 * 64 * 4 + 20;
  const PictureCache cache(folder, 3 * one);
  const std::vector<uint32_t> pixels = Pattern(64, 64, 1);
  // Written in order, each a minute after the one before, all well in the past.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) {
    const std::string svg = "<svg id='" + std::to_string(i) + "'/>";
    cache.Write(svg, 64, 64, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 256);
    fs::last_write_time(cache.FileFor(svg, 64, 64), past + std::chrono::minutes(i));
  }
  std::vector<uint32_t> back;
  uint32_t format = 0;
  ASSERT_TRUE(ReadBack(cache, "<svg id='0'/>", 64, 64, 256, back, format));  // now the latest used
  cache.Write("<svg id='3'/>", 64, 64, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 256);
  const auto kept = [&](int i) {
    return fs::exists(cache.FileFor("<svg id='" + std::to_string(i) + "'/>", 64, 64));
  };
  EXPECT_TRUE(kept(0));
  EXPECT_FALSE(kept(1));
  EXPECT_TRUE(kept(2));
  EXPECT_TRUE(kept(3));
}

// A picture the folder lacks is read from the shipped folder, packed as the build ships it, and the shipped
// folder is never written to; the folder's own copy comes first. Shipped files of other art or damaged are
// passed over.
TEST_F(PictureCacheTest, WhatTheFolderLacksIsReadFromTheShippedOneUnlessStaleOrDamaged) {
  const std::string svg = "<svg id='art'/>";
  const std::vector<uint32_t> built = Pattern(20, 10, 5), own = Pattern(20, 10, 6);
  const fs::path plain = folder.string() + "-plain";
  PictureCache(plain).Write(svg, 20, 10, SDL_PIXELFORMAT_ARGB8888, built.data(), 20 * 4);
  fs::create_directories(shipped);
  const fs::path shippedFile = shipped / PictureCache::NameFor(svg, 20, 10);
  ASSERT_TRUE(PictureCache::Pack(PictureCache(plain).FileFor(svg, 20, 10), shippedFile));
  fs::remove_all(plain);

  const PictureCache cache(folder, PictureCache::kMaxBytes, shipped);
  for (const int pitch : {20 * 4, 20 * 4 + 8}) {
    SCOPED_TRACE(pitch);
    std::vector<uint32_t> back;
    uint32_t format = 0;
    ASSERT_TRUE(ReadBack(cache, svg, 20, 10, pitch, back, format)) << "the folder empty";
    EXPECT_EQ(back, built);
    EXPECT_EQ(format, uint32_t{SDL_PIXELFORMAT_ARGB8888});
  }
  std::vector<uint32_t> back;
  uint32_t format = 0;
  EXPECT_FALSE(fs::exists(folder)) << "reading a shipped picture writes nothing";
  EXPECT_TRUE(ReadBack(PictureCache({}, PictureCache::kMaxBytes, shipped), svg, 20, 10, 20 * 4, back, format))
      << "no folder of its own at all";
  EXPECT_FALSE(ReadBack(cache, "<svg id='changed art'/>", 20, 10, 20 * 4, back, format)) << "stale";

  cache.Write(svg, 20, 10, SDL_PIXELFORMAT_ARGB8888, own.data(), 20 * 4);
  ASSERT_TRUE(ReadBack(cache, svg, 20, 10, 20 * 4, back, format));
  EXPECT_EQ(back, own) << "the folder's own copy first";

  // A damaged copy of its own gives way to the shipped one; a damaged shipped one to nothing.
  const fs::path mine = cache.FileFor(svg, 20, 10);
  fs::resize_file(mine, fs::file_size(mine) - 1);
  ASSERT_TRUE(ReadBack(cache, svg, 20, 10, 20 * 4, back, format));
  EXPECT_EQ(back, built);
  const std::string whole = [&] {
    std::ifstream in(shippedFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const auto shippedAs = [&](const std::string& bytes) {
    std::ofstream(shippedFile, std::ios::binary | std::ios::trunc) << bytes;
    return ReadBack(cache, svg, 20, 10, 20 * 4, back, format);
  };
  EXPECT_FALSE(shippedAs(whole.substr(0, whole.size() - 3))) << "cut short";
  EXPECT_FALSE(shippedAs(whole + "tail")) << "grown";
  EXPECT_FALSE(shippedAs("PNG!" + whole.substr(4))) << "another kind";
  std::string flipped = whole;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  EXPECT_FALSE(shippedAs(flipped) && back == built) << "a damaged frame never reads as the picture";
  EXPECT_TRUE(shippedAs(whole));
}

// The build ships every picture the default window's first frame shows: a painter with an empty folder of its
// own draws the whole screen without rasterising one (it would have kept it), and the same pixels as one that
// rasterised them all.
TEST_F(PictureCacheTest, TheShippedPicturesCoverTheDefaultWindowsFirstFrame) {
  constexpr int kW = 1280, kH = 800;
  HeadlessHost headless{TUNELET_TEST_ASSETS, 1, 1.0 / 60};
  AdsView ads;
  ads.on = true;
  const ScreenFrame frame = ScreenFrame::For(kW, kH, ads.on, ads.edge);
  headless.host().scene().SetSurface(frame.layout.surface, frame.WindowInLayout());
  Tunelet::BuildScene(headless.host());
  headless.StepFrame();
  const auto draw = [&](const fs::path& from) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{
        SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    {
      Painter painter(renderer, TUNELET_TEST_ASSETS);
      if (!from.empty()) painter.UsePictureCache(folder, from);
      DrawScreen(painter, headless.host().scene(), frame, ads);
      SDL_RenderFlush(renderer);
    }
    SDL_DestroyRenderer(renderer);
    const auto* p = static_cast<const uint32_t*>(surface->pixels);
    return std::vector<uint32_t>(p, p + kW * kH);
  };
  const fs::path built = fs::path(TUNELET_TEST_ASSETS) / kShippedPictures;
  ASSERT_TRUE(fs::is_directory(built)) << "the build made no " << built;
  const std::vector<uint32_t> read = draw(built);
  std::vector<std::string> rasterised;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    rasterised.push_back(it->path().filename().string());
  EXPECT_TRUE(rasterised.empty()) << rasterised.size() << " pictures rasterised, the first " << rasterised[0];
  EXPECT_EQ(read, draw({}));
}

// With stand-ins on, a screen of a size nothing was shipped for draws its first frame from the art shipped at the
// nearest size, stretched, rasterising nothing; the frame after shows each picture's own raster, the pixels of a
// painter that rasterised them all. The nearest is the one each side is stretched least to, either way.
TEST_F(PictureCacheTest, AShippedPictureOfAnotherSizeStandsInForOneFrame) {
  HeadlessHost headless{TUNELET_TEST_ASSETS, 1, 1.0 / 60};
  Tunelet::BuildScene(headless.host());
  headless.StepFrame();
  struct Drawn {
    std::vector<uint32_t> first, second;
    bool standIns = false, standInsAfter = false;
    bool keptFirst = false;  // the first frame rasterised a picture (and kept it)
  };
  const auto draw = [&](int w, int h, const fs::path& keep, const fs::path& from, bool standIns) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    Drawn d;
    const auto pixels = [&] {
      const auto* p = static_cast<const uint32_t*>(surface->pixels);
      return std::vector<uint32_t>(p, p + w * h);
    };
    {
      Painter painter(renderer, TUNELET_TEST_ASSETS);
      painter.UsePictureCache(keep, from, standIns);
      painter.DrawScene(headless.host().scene(), LayoutTransform::Fit(w, h));
      SDL_RenderFlush(renderer);
      d.first = pixels();
      d.standIns = painter.ShowsStandIns();
      std::error_code ec;
      d.keptFirst = !keep.empty() && fs::exists(keep) && !fs::is_empty(keep, ec);
      painter.DrawScene(headless.host().scene(), LayoutTransform::Fit(w, h));
      SDL_RenderFlush(renderer);
      d.second = pixels();
      d.standInsAfter = painter.ShowsStandIns();
    }
    SDL_DestroyRenderer(renderer);
    return d;
  };
  draw(640, 400, shipped, {}, false);  // what the build would ship, at one size
  ASSERT_FALSE(fs::is_empty(shipped));

  const Drawn plain = draw(700, 440, {}, {}, false);
  const Drawn stood = draw(700, 440, folder, shipped, true);
  EXPECT_TRUE(stood.standIns);
  EXPECT_FALSE(stood.keptFirst) << "the first frame rasterised a picture";
  EXPECT_NE(stood.first, plain.first) << "stretched from 640 x 400";
  EXPECT_FALSE(stood.standInsAfter);
  EXPECT_EQ(stood.second, plain.second);
  EXPECT_TRUE(fs::exists(folder)) << "the second frame's own rasters are kept";

  const Drawn off = draw(700, 440, {}, shipped, false);
  EXPECT_FALSE(off.standIns);
  EXPECT_EQ(off.first, plain.first) << "without stand-ins, only a picture of the very size is read";

  // Which size stands in.
  const std::string svg = "<svg id='sizes'/>";
  for (const int side : {10, 40}) {
    const std::vector<uint32_t> p = Pattern(side, side, static_cast<uint32_t>(side));
    PictureCache(shipped).Write(svg, side, side, SDL_PIXELFORMAT_ARGB8888, p.data(), side * 4);
  }
  const struct { int w, h, expected; } asked[] = {{12, 12, 10}, {30, 30, 40}, {19, 21, 10}, {21, 80, 40}};
  for (const auto& a : asked) {
    SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
    const PictureCache cache({}, PictureCache::kMaxBytes, shipped);
    std::vector<char> buffer;
    int gotW = 0, gotH = 0;
    ASSERT_TRUE(cache.ReadNearest(
        svg, a.w, a.h,
        [&](uint32_t, int w, int h, int& pitch) -> void* {
          pitch = 4 * w;
          buffer.resize(size_t{4} * static_cast<size_t>(w) * static_cast<size_t>(h));
          return buffer.data();
        },
        gotW, gotH));
    EXPECT_EQ(gotW, a.expected);
    EXPECT_EQ(gotH, a.expected);
  }
}

// The scene drawn by a painter that finds its pictures kept is the scene drawn by one that rasterised them; and
// what it shows is what was kept (a kept backdrop painted over is drawn painted over).
TEST_F(PictureCacheTest, APainterShowsWhatItKeptThePixelsOfItsFirstRun) {
  constexpr int kW = 640, kH = 400;
  HeadlessHost headless{TUNELET_TEST_ASSETS, 1, 1.0 / 60};
  Tunelet::BuildScene(headless.host());
  headless.StepFrame();
  const auto draw = [&](bool keep) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{
        SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface};
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    {
      Painter painter(renderer, TUNELET_TEST_ASSETS);
      if (keep) painter.UsePictureCache(folder);
      painter.DrawScene(headless.host().scene(), LayoutTransform::Fit(kW, kH));
      SDL_RenderFlush(renderer);
    }
    SDL_DestroyRenderer(renderer);
    const auto* p = static_cast<const uint32_t*>(surface->pixels);
    return std::vector<uint32_t>(p, p + kW * kH);
  };
  const std::vector<uint32_t> plain = draw(false), first = draw(true), second = draw(true);
  EXPECT_EQ(first, plain);
  EXPECT_EQ(second, plain);
  ASSERT_FALSE(fs::is_empty(folder));

  std::string backdrop;
  {
    std::ifstream in(fs::path(TUNELET_TEST_ASSETS) / "sprites/spBackdrop.svg", std::ios::binary);
    backdrop.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path file = PictureCache(folder).FileFor(backdrop, kW / 2, kH / 2);
  ASSERT_TRUE(fs::exists(file));
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);  // past the header: every pixel of the backdrop green
    const uint32_t green = 0xff00ff00;
    for (int i = 0; i < kW / 2 * kH / 2; ++i) f.write(reinterpret_cast<const char*>(&green), 4);
  }
  const auto green = [](const std::vector<uint32_t>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xffffff) == 0x00ff00; });
  };
  EXPECT_EQ(green(plain), 0);
  EXPECT_GT(green(draw(true)), 1000) << "where the backdrop shows, it is the kept one";
}

}  // namespace
}  // namespace Quillmark::Platform::Draw
