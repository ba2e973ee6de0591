// Reading a whole file from the assets: only a plain file (through any links) up to the limit is read; a FIFO,
// a folder or a larger file is refused before a byte of it is read, with what it is.
#include "platform/plain_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "support/fifo_with_writer.hpp"

namespace Quillmark::Platform {
namespace {

namespace fs = std::filesystem;
using Writer = std::unique_ptr<Testing::FifoWithWriter>;

// 1048576 bytes, so the case one byte over reports 1048577.
constexpr size_t kLimit = 1024 * 1024;

// The temporary stream is closed at the end of its statement, so the file is complete on return.
// The null writer lets plain files share a signature with the FIFO cases, which do have something
// to keep alive.
Writer Fill(const fs::path& f, size_t bytes) {
  std::ofstream(f, std::ios::binary) << std::string(bytes, 'x');
  return Writer();
}

TEST(PlainFile, OnlyAPlainFileUpToTheLimitIsRead) {
  const fs::path root = fs::temp_directory_path() / ("tunelet-plain-" + std::to_string(::getpid()));
  // A run that broke off under the same process number may have left its folder behind.
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path file = root / "f";
  const struct {
    const char* what;
    Writer (*make)(const fs::path&);  // what it returns lives as long as the case
    std::optional<size_t> read;       // the bytes read, or none: refused with
    const char* why;
  } cases[] = {
      {"empty", [](const fs::path& f) { return Fill(f, 0); }, 0, ""},
      {"small", [](const fs::path& f) { return Fill(f, 5000); }, 5000, ""},
      {"at the limit", [](const fs::path& f) { return Fill(f, kLimit); }, kLimit, ""},
      {"one byte over", [](const fs::path& f) { return Fill(f, kLimit + 1); }, std::nullopt,
       "larger than 1 MiB (1048577 bytes)"},
      {"a sparse GiB",
       [](const fs::path& f) {
         Writer none = Fill(f, 0);
         // Growing the file sets its size to 1073741824 bytes without writing them, so the case is
         // quick to set up and takes little disk where sparse files are supported.
         fs::resize_file(f, uintmax_t{1} << 30);
         return none;
       },
       std::nullopt, "larger than 1 MiB (1073741824 bytes)"},
      {"a link to a plain file",
       [](const fs::path& f) {
         Writer none = Fill(f.parent_path() / "target", 7);
         // A relative link target is looked up from the link's own folder, so this leads to the
         // file just filled beside it.
         fs::create_symlink("target", f);
         return none;
       },
       7, ""},
      {"missing", [](const fs::path&) { return Writer(); }, std::nullopt, "not found"},
      {"a dangling link",
       [](const fs::path& f) {
         // The link itself exists, but the answer is the same as for a missing file, because what
         // counts is where it leads.
         fs::create_symlink("nowhere", f);
         return Writer();
       },
       std::nullopt, "not found"},
      {"a folder",
       [](const fs::path& f) {
         fs::create_directory(f);
         return Writer();
       },
       std::nullopt, "is a folder"},
      {"a FIFO",
       [](const fs::path& f) {
         auto fifo = std::make_unique<Testing::FifoWithWriter>(f, "what a reader that waited would get");
         EXPECT_TRUE(fifo->ready());
         return fifo;
       },
       std::nullopt, "is a FIFO"},
      {"a link to a FIFO",
       [](const fs::path& f) {
         auto fifo = std::make_unique<Testing::FifoWithWriter>(f.parent_path() / "target", "x");
         fs::create_symlink("target", f);
         return fifo;
       },
       std::nullopt, "is a FIFO"},
      {"a character device",
       [](const fs::path& f) {
         // This device never runs out of bytes, so a reader that waited for the end of the file
         // would not return.
         fs::create_symlink("/dev/zero", f);
         return Writer();
       },
       std::nullopt, "is a character device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case may have left a file, a folder or a link here. remove_all takes each of them,
    // does not mind finding nothing, and removes a link without touching what it leads to.
    fs::remove_all(file);
    fs::remove_all(root / "target");
    // Held in a named variable until the end of the iteration, so a FIFO's writer is still there
    // while the read is tried.
    const Writer writer = c.make(file);
    std::string why;
    const std::optional<std::string> read = ReadPlainFile(file, kLimit, &why);
    // Asks whether a size is given, not whether it is above zero: the empty file has a size of 0
    // and must be read successfully as an empty string.
    if (c.read) {
      ASSERT_TRUE(read) << why;
      EXPECT_EQ(*read, std::string(*c.read, 'x'));
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(why, c.why);
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace Quillmark::Platform
