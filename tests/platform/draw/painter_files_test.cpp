// What the painter reads from its assets folder when it starts and draws: a font list or a picture that is not
// a plain file (a FIFO would hang start-up), or a picture over the size limit (a sparse one costs nothing to make
// and gigabytes to read), is refused with one line naming it. The texts then use the built-in fonts and the
// picture is drawn as the stand-in tile, as a missing one is.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/draw/painter.hpp"
#include "support/fifo_with_writer.hpp"

namespace Quillmark::Platform::Draw {
namespace {

namespace fs = std::filesystem;
using Writer = std::unique_ptr<Testing::FifoWithWriter>;

constexpr const char* kPicture =
    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
    "<rect width='8' height='8' fill='#3aa55a'/></svg>";

Writer Fifo(const fs::path& f) {
  // Its writer hands over a picture or a font list: a reader that waited for it would draw it, not hang.
  auto fifo = std::make_unique<Testing::FifoWithWriter>(f, f.extension() == ".svg" ? kPicture : "/f/a.ttf\n");
  EXPECT_TRUE(fifo->ready());
  return fifo;
}

Writer Folder(const fs::path& f) {
  fs::create_directory(f);
  return Writer();
}

Writer Sized(const fs::path& f, uintmax_t bytes) {
  std::ofstream(f, std::ios::binary) << kPicture;
  fs::resize_file(f, bytes);
  return Writer();
}

TEST(PainterFiles, AFileThatIsNotPlainOrIsTooLargeIsRefusedInOneLine) {
  const struct {
    const char* what;
    const char* file;  // under the assets folder
    Writer (*make)(const fs::path&);
    const char* refusal;  // after the file's name
    bool pictureDrawn;
  } cases[] = {
      {"a FIFO font list", "fonts.list", Fifo, "cannot read: is a FIFO; using the built-in font list", true},
      {"a folder font list", "fonts.list", Folder, "cannot read: is a folder; using the built-in font list", true},
      {"a sparse GiB picture", "sprites/pic.svg", [](const fs::path& f) { return Sized(f, uintmax_t{1} << 30); },
       "larger than 4 MiB (1073741824 bytes); drawn as a stand-in tile", false},
      {"a picture one byte over", "sprites/pic.svg",
       [](const fs::path& f) { return Sized(f, 4 * 1024 * 1024 + 1); },
       "larger than 4 MiB (4194305 bytes); drawn as a stand-in tile", false},
      {"a FIFO picture", "sprites/pic.svg", Fifo, "is a FIFO; drawn as a stand-in tile", false},
      {"a folder picture", "sprites/pic.svg", Folder, "is a folder; drawn as a stand-in tile", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = fs::path(TUNELET_TEST_WORK) / ("painter-files-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sprites");
    std::ofstream(root / "sprites" / "pic.svg") << kPicture;
    fs::remove(root / c.file);
    const Writer writer = c.make(root / c.file);

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr);
    ::testing::internal::CaptureStderr();
    bool drawn = false;
    {
      Painter painter(renderer, root);
      drawn = painter.DrawPicture("sprites/pic", {0, 0, 32, 32});
      painter.DrawPicture("sprites/pic", {0, 0, 16, 16});  // asked again: still one line
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);

    EXPECT_EQ(drawn, c.pictureDrawn);
    const std::string line = "tunelet: " + (root / c.file).string() + ": " + c.refusal + "\n";
    const size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find((root / c.file).string(), at + line.size()), std::string::npos) << "said twice: " << err;
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace Quillmark::Platform::Draw
