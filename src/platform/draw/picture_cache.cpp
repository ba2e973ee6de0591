#include "platform/draw/picture_cache.hpp"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace Quillmark::Platform::Draw {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'T', 'L', 'P', 'X'};
constexpr uint32_t kVersion = 1;

struct Header {
  char magic[4];
  uint32_t version;
  int32_t w, h;
  uint32_t format;
};

uint64_t Hash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  // Another rasteriser may draw the same text differently.
  const SDL_version* image = IMG_Linked_Version();
  for (const unsigned v : {unsigned{image->major}, unsigned{image->minor}, unsigned{image->patch}})
    h = (h ^ v) * 1099511628211ull;
  return h;
}

// Reads exactly `size` bytes, or false.
bool ReadAll(int fd, void* to, size_t size) {
  auto* p = static_cast<char*>(to);
  while (size > 0) {
    const ssize_t got = ::read(fd, p, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* from, size_t size) {
  const auto* p = static_cast<const char*>(from);
  while (size > 0) {
    const ssize_t put = ::write(fd, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

fs::path PictureCache::DefaultFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
    return fs::path(cache) / "tunelet" / "pictures";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".cache" / "tunelet" / "pictures";
  return {};
}

PictureCache::PictureCache(fs::path folder, uint64_t maxBytes) : folder_(std::move(folder)), maxBytes_(maxBytes) {}

fs::path PictureCache::FileFor(const std::string& svg, int w, int h) const {
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%dx%d.px", static_cast<unsigned long long>(Hash(svg)), w, h);
  return folder_ / name;
}

bool PictureCache::Read(const std::string& svg, int w, int h, const Into& into) const {
  if (!on() || w <= 0 || h <= 0) return false;
  const int fd = ::open(FileFor(svg, w, h).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const size_t row = size_t{4} * static_cast<size_t>(w);
  bool ok = false;
  struct stat st {};
  Header header{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) == sizeof header + row * static_cast<size_t>(h) &&
      ReadAll(fd, &header, sizeof header) && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
      header.version == kVersion && header.w == w && header.h == h) {
    int pitch = 0;
    if (auto* pixels = static_cast<char*>(into(header.format, pitch)); pixels && pitch >= static_cast<int>(row)) {
      if (static_cast<size_t>(pitch) == row) {
        ok = ReadAll(fd, pixels, row * static_cast<size_t>(h));  // one read for the whole picture
      } else {
        ok = true;
        for (int y = 0; ok && y < h; ++y) ok = ReadAll(fd, pixels + static_cast<size_t>(y) * pitch, row);
      }
    }
  }
  // Used now: the last to go when the folder is pruned.
  if (ok) ::futimens(fd, nullptr);
  ::close(fd);
  return ok;
}

void PictureCache::Write(const std::string& svg, int w, int h, uint32_t format, const void* pixels,
                         int pitch) const {
  if (!on() || w <= 0 || h <= 0 || !pixels) return;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path file = FileFor(svg, w, h);
  // A name of this writer's own: two processes (or threads) writing the same picture do not mix their bytes.
  static std::atomic<unsigned> serial{0};
  const fs::path part = file.string() + "." + std::to_string(::getpid()) + "." + std::to_string(serial++) + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.w = w;
  header.h = h;
  header.format = format;
  const size_t row = size_t{4} * static_cast<size_t>(w);
  bool ok = WriteAll(fd, &header, sizeof header);
  if (ok && static_cast<size_t>(pitch) == row) {
    ok = WriteAll(fd, pixels, row * static_cast<size_t>(h));
  } else {
    for (int y = 0; ok && y < h; ++y)
      ok = WriteAll(fd, static_cast<const char*>(pixels) + static_cast<size_t>(y) * pitch, row);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(part.c_str(), file.c_str()) != 0) {
    ::unlink(part.c_str());
    return;
  }
  Prune();
}

void PictureCache::Prune() const {
  struct Kept {
    fs::path file;
    fs::file_time_type used;
    uint64_t bytes;
  };
  std::vector<Kept> kept;
  uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".px" || !it->is_regular_file(ec)) continue;
    const uint64_t bytes = it->file_size(ec);
    if (ec) continue;
    kept.push_back({it->path(), it->last_write_time(ec), bytes});
    total += bytes;
  }
  if (total <= maxBytes_) return;
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
  for (const Kept& k : kept) {
    if (total <= maxBytes_) break;
    if (fs::remove(k.file, ec)) total -= k.bytes;
  }
}

}  // namespace Quillmark::Platform::Draw
