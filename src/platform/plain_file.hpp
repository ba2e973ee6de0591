// Reading a file the assets folder holds without ever waiting on one that is not a plain file. It is opened
// without blocking (a FIFO or a terminal would otherwise hang whoever asked, at start-up the whole app) and
// judged by fstat on that same descriptor, so nothing can be swapped in between the check and the reads. Links
// are followed: an assets folder may be assembled from links to files kept elsewhere, and a link to a FIFO or a
// folder is refused exactly like the thing itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Quillmark::Platform {

class PlainFile {
 public:
  enum class Opened { kOk, kNotFound, kNotRegular, kFailed };

  PlainFile() = default;
  ~PlainFile();
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  // On kNotRegular `why` says what it is instead ("a FIFO", "a folder"); on kFailed, the system's reason.
  Opened Open(const std::filesystem::path& path, std::string* why);
  // Its size when it was opened.
  int64_t size() const { return size_; }
  // Up to `count` bytes from where the last read ended: how many, 0 at the end, -1 on an error (errno says why).
  int64_t Read(void* dst, size_t count);

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

// The whole of the plain file at `path` if it holds at most `maxBytes`; else nullopt with `why`: "not found",
// "is a FIFO" (or whatever else it is), "larger than 4 MiB" (the limit, and its own size when known), or
// "cannot read: " and the system's reason.
std::optional<std::string> ReadPlainFile(const std::filesystem::path& path, size_t maxBytes, std::string* why);

}  // namespace Quillmark::Platform
