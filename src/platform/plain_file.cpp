#include "platform/plain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace Quillmark::Platform {

namespace {

std::string SystemReason(int cause) { return std::generic_category().message(cause); }

const char* Kind(mode_t mode) {
  return S_ISDIR(mode)    ? "a folder"
         : S_ISFIFO(mode) ? "a FIFO"
         : S_ISCHR(mode)  ? "a character device"
         : S_ISBLK(mode)  ? "a block device"
         : S_ISSOCK(mode) ? "a socket"
                          : "not a plain file";
}

std::string Bytes(uint64_t n) {
  constexpr uint64_t kMiB = 1024 * 1024;
  if (n >= kMiB && n % kMiB == 0) return std::to_string(n / kMiB) + " MiB";
  return std::to_string(n) + " bytes";
}

}  // namespace

PlainFile::~PlainFile() {
  if (fd_ >= 0) ::close(fd_);
}

PlainFile::Opened PlainFile::Open(const std::filesystem::path& path, std::string* why) {
  if (fd_ >= 0) ::close(fd_);
  size_ = 0;
  // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one. O_NOCTTY: opening a
  // terminal must not adopt it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    const int cause = errno;
    if (cause == ENOENT || cause == ENOTDIR) return Opened::kNotFound;
    if (why) *why = SystemReason(cause);
    return Opened::kFailed;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    if (why) *why = SystemReason(errno);
    return Opened::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    if (why) *why = Kind(st.st_mode);
    ::close(fd_);
    fd_ = -1;
    return Opened::kNotRegular;
  }
  size_ = st.st_size;
  return Opened::kOk;
}

int64_t PlainFile::Read(void* dst, size_t count) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, dst, count);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

std::optional<std::string> ReadPlainFile(const std::filesystem::path& path, size_t maxBytes, std::string* why) {
  const auto fail = [why](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  PlainFile file;
  std::string reason;
  switch (file.Open(path, &reason)) {
    case PlainFile::Opened::kOk: break;
    case PlainFile::Opened::kNotFound: return fail("not found");
    case PlainFile::Opened::kNotRegular: return fail("is " + reason);
    case PlainFile::Opened::kFailed: return fail("cannot read: " + reason);
  }
  // Judged by its size before a byte is read: a huge file (a sparse one costs its maker nothing) is never taken
  // into memory.
  if (static_cast<uint64_t>(file.size()) > maxBytes)
    return fail("larger than " + Bytes(maxBytes) + " (" + std::to_string(file.size()) + " bytes)");
  std::string contents(static_cast<size_t>(file.size()), '\0');
  size_t have = 0;
  // One byte past the limit may be asked for: a file that grew since it was opened is refused all the same.
  for (;;) {
    if (have == contents.size()) {
      if (contents.size() > maxBytes) return fail("larger than " + Bytes(maxBytes));
      contents.resize(std::min(maxBytes + 1, std::max<size_t>(contents.size() * 2, 4096)));
    }
    const int64_t got = file.Read(contents.data() + have, contents.size() - have);
    if (got < 0) return fail("cannot read: " + SystemReason(errno));
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  contents.resize(have);
  return contents;
}

}  // namespace Quillmark::Platform
