// The font list: the assets' fonts.list read in order, the built-in list whenever the file is unusable.
#include "platform/font_list.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/fifo_with_writer.hpp"

namespace Quillmark::Platform {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

class FontListTest : public ::testing::Test {
 protected:
  FontListTest() : root(fs::temp_directory_path() / ("tunelet-fonts-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~FontListTest() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(FontListTest, ReadsTheListedPathsInOrder) {
  const std::string longest = "/" + std::string(4095, 'x');  // 4 KiB exactly is still a path
  const struct {
    const char* what;
    std::optional<std::string> text;  // none: no fonts.list at all
    Paths expected;
  } cases[] = {
      {"no file", std::nullopt, BuiltInFontList()},
      {"order kept", "/f/b.ttf\n/f/a.ttf\n/f/c.ttf\n", {"/f/b.ttf", "/f/a.ttf", "/f/c.ttf"}},
      {"comments and blank lines",
       "# fonts\n\n  \n/f/a.ttf\n  # /f/skipped.ttf\n\t/f/b.ttf  \r\n\n",
       {"/f/a.ttf", "/f/b.ttf"}},
      {"a '#' inside a path", "/f/no#1.ttf\n", {"/f/no#1.ttf"}},
      {"no newline at the end", "/f/a.ttf", {"/f/a.ttf"}},
      {"a 4 KiB line", longest + "\n", {longest}},
      {"relative to the assets", "fonts/own.ttf\n/f/a.ttf\n", {root / "fonts/own.ttf", "/f/a.ttf"}},
  };
  for (const auto& c : cases) {
    fs::remove(root / "fonts.list");
    if (c.text) std::ofstream(root / "fonts.list", std::ios::binary) << *c.text;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFontList(root), c.expected) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
  }
}

// A FIFO or a folder is never opened to wait on or read from: its writer (which a FIFO has here, so a reader
// that did wait would be met and not hang) is never heard.
TEST_F(FontListTest, AnUnusableFileGivesOneLineAndTheBuiltInList) {
  const fs::path file = root / "fonts.list";
  using Writer = std::unique_ptr<Testing::FifoWithWriter>;
  const struct {
    const char* what;
    std::string reason;
    Writer (*make)(const fs::path&);  // what it returns lives as long as the case
  } cases[] = {
      {"a folder", "cannot read: is a folder",
       [](const fs::path& f) {
         fs::create_directory(f);
         return Writer();
       }},
      {"a link to a folder", "cannot read: is a folder",
       [](const fs::path& f) {
         fs::create_directory(f.parent_path() / "elsewhere");
         fs::create_directory_symlink(f.parent_path() / "elsewhere", f);
         return Writer();
       }},
      {"a FIFO", "cannot read: is a FIFO",
       [](const fs::path& f) {
         auto fifo = std::make_unique<Testing::FifoWithWriter>(f, "/f/a.ttf\n");
         EXPECT_TRUE(fifo->ready());
         return fifo;
       }},
      {"a line over 4 KiB", "line 2 is longer than 4 KiB",
       [](const fs::path& f) {
         std::ofstream(f) << "/f/a.ttf\n/" << std::string(4096, 'x') << "\n/f/b.ttf\n";
         return Writer();
       }},
      {"only comments", "lists no font",
       [](const fs::path& f) {
         std::ofstream(f) << "# /f/a.ttf\n\n";
         return Writer();
       }},
  };
  EXPECT_EQ(BuiltInFontList().size(), 4u);
  for (const auto& c : cases) {
    fs::remove_all(file);
    fs::remove_all(root / "elsewhere");
    const Writer writer = c.make(file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFontList(root), BuiltInFontList()) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tunelet: " + file.string() + ": " + c.reason + "; using the built-in font list\n")
        << c.what;
  }
}

TEST(FontList, TheShippedListMatchesTheBuiltInOne) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReadFontList(TUNELET_TEST_ASSETS), BuiltInFontList());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace Quillmark::Platform
