/*
 * Keeps rasterised pictures as files of a small header followed by pixels, and reads them back
 * straight into memory the caller supplies. Reads go through ReadFile, which checks the header
 * against the size asked for before ReadPlain or ReadPacked calls the caller's function for a
 * destination. Write puts plain pixels in the cache folder and then lets Prune bring that folder
 * back under its limit, while Pack turns such a plain file into a compressed one. A file's name
 * carries the art's hash and the size, so no index is stored; only the list of shipped sizes is
 * held in memory.
 */
#include "platform/draw/picture_cache.hpp"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#if TUNELET_HAVE_ZSTD
#include <zstd.h>
#endif

namespace Quillmark::Platform::Draw {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'T', 'L', 'P', 'X'};
// The version stands in the header and not in the file's name. A file with an unknown version is
// refused by ReadFile, and the next Write of that picture replaces it under the same name.
constexpr uint32_t kVersion = 1;  // the pixels as they are
// The pixels as one zstd frame: the shipped pictures, mostly flat colour and smooth gradients, come to a
// fiftieth of their size and unpack at several GB/s, faster than the plain bytes come off a cold disk.
constexpr uint32_t kPackedVersion = 2;
// A packed picture is read whole before it is unpacked: far beyond the largest (a few hundred KiB).
constexpr size_t kMaxPackedBytes = size_t{64} << 20;

// Written and read as raw bytes, so the order and width of the fields are the file format. It
// takes 20 bytes with no padding, and the numbers are in the machine's own byte order.
struct Header {
  char magic[4];
  uint32_t version;
  int32_t w, h;
  uint32_t format;
};

// Folds each byte in by xor, then multiply, as FNV-1a does. The start value and the multiplier
// shape every file name: change either and no picture already kept or shipped is found again.
uint64_t Hash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  // Another rasteriser may draw the same text differently.
  const SDL_version* image = IMG_Linked_Version();
  // This is the version of the library loaded at run time. Shipped files are looked up through the
  // same hash, so they are found only where the library that named them had the same version.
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
    // Zero means the file ended early, which counts as failure, so a short file cannot leave the
    // loop spinning.
    if (got <= 0) return false;
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Carries on after a partial write or an interrupting signal until every byte is handed over; a
// write that takes nothing counts as failure.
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
  // Only an absolute path is accepted. An unset, empty or relative value falls through to HOME,
  // and the empty path returned at the end makes on() false, so nothing is kept.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
    return fs::path(cache) / "tunelet" / "pictures";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".cache" / "tunelet" / "pictures";
  return {};
}

PictureCache::PictureCache(fs::path folder, uint64_t maxBytes, fs::path shipped)
    : folder_(std::move(folder)), shipped_(std::move(shipped)), maxBytes_(maxBytes) {}

std::string PictureCache::NameFor(const std::string& svg, int w, int h) {
  char name[64];
  // Sixteen hex digits padded with zeros, a dash, then the size, as in
  // 00c0ffee12345678-640x400.px. ReadNearest relies on the dash being at index 16 and the size
  // starting at 17, so change the two together.
  std::snprintf(name, sizeof name, "%016llx-%dx%d.px", static_cast<unsigned long long>(Hash(svg)), w, h);
  return name;
}

bool PictureCache::ReadNearest(const std::string& svg, int w, int h, const SizedInto& into, int& gotW,
                               int& gotH) const {
  if (shipped_.empty() || w <= 0 || h <= 0) return false;
  // The listing is made once and without a lock, so a first call must not overlap another. The
  // flag is set before the folder is opened: a missing folder is not tried again, and files added
  // later are not seen.
  if (!shippedListed_) {
    shippedListed_ = true;
    std::error_code ec;
    for (fs::directory_iterator it(shipped_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      int fw = 0, fh = 0;
      char dot = 0;
      // For 640x400.px the scan gives 640, 400 and the x of the ending; names of another shape are
      // passed over.
      if (name.size() > 17 && name[16] == '-' && std::sscanf(name.c_str() + 17, "%dx%d.p%c", &fw, &fh, &dot) == 3 &&
          dot == 'x' && fw > 0 && fh > 0)
        shippedSizes_[name.substr(0, 16)].emplace_back(fw, fh);
    }
  }
  const std::string hash = NameFor(svg, w, h).substr(0, 16);
  auto sizes = shippedSizes_.find(hash);
  if (sizes == shippedSizes_.end()) return false;
  // Nearest by the larger of the two stretches, either way: a picture half as wide is as far as one twice as wide.
  const auto far = [&](const std::pair<int, int>& s) {
    // The logarithm makes shrinking and growing count alike. For 100 x 100 wanted, 50 x 100 and
    // 200 x 100 both score about 0.69, while 150 x 150 scores about 0.41 and is tried first.
    return std::max(std::abs(std::log(static_cast<double>(s.first) / w)),
                    std::abs(std::log(static_cast<double>(s.second) / h)));
  };
  // Sorted as a copy, since the lambda's distances hold for this w and h only and the shared list
  // serves later calls.
  std::vector<std::pair<int, int>> order = sizes->second;
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) { return far(a) < far(b); });
  // A file that cannot be used gives way to the next nearest, so `into` may be called several
  // times, each time with another size. gotW and gotH are set only on success.
  for (const auto& [sw, sh] : order)
    if (ReadFile(
            shipped_ / NameFor(svg, sw, sh), sw, sh,
            [&, sw = sw, sh = sh](uint32_t format, int& pitch) { return into(format, sw, sh, pitch); }, false)) {
      gotW = sw;
      gotH = sh;
      return true;
    }
  return false;
}

fs::path PictureCache::FileFor(const std::string& svg, int w, int h) const { return folder_ / NameFor(svg, w, h); }

bool PictureCache::Read(const std::string& svg, int w, int h, const Into& into) const {
  // Sizes below one stop here, because the readers turn w and h into unsigned byte counts.
  if (w <= 0 || h <= 0) return false;
  const std::string name = NameFor(svg, w, h);
  if (on() && ReadFile(folder_ / name, w, h, into, true)) return true;
  // The shipped folder is read-only: its files' times are left as they are.
  return !shipped_.empty() && ReadFile(shipped_ / name, w, h, into, false);
}

bool PictureCache::ReadFile(const fs::path& file, int w, int h, const Into& into, bool touch) {
  // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const size_t row = size_t{4} * static_cast<size_t>(w), bytes = row * static_cast<size_t>(h);
  bool ok = false;
  struct stat st {};
  Header header{};
  // The size is taken from the open descriptor, not the path, so it belongs to the file being read
  // even if a writer renames a new one into place meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > sizeof header &&
      ReadAll(fd, &header, sizeof header) && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
      header.w == w && header.h == h) {
    // A plain file must match to the byte: 100 x 50 needs 20000 after the header. A packed one can
    // have any length up to the limit, and its unpacked size is checked in ReadPacked.
    const size_t stored = static_cast<size_t>(st.st_size) - sizeof header;
    if (header.version == kVersion && stored == bytes)
      ok = ReadPlain(fd, header.format, w, h, into);
    else if (header.version == kPackedVersion && stored <= kMaxPackedBytes)
      ok = ReadPacked(fd, stored, header.format, w, h, into);
  }
  // Used now: the last to go when the folder is pruned.
  if (ok && touch) ::futimens(fd, nullptr);
  ::close(fd);
  return ok;
}

bool PictureCache::ReadPlain(int fd, uint32_t format, int w, int h, const Into& into) {
  const size_t row = size_t{4} * static_cast<size_t>(w);
  int pitch = 0;
  auto* pixels = static_cast<char*>(into(format, pitch));
  // The pitch may be wider than a row but not narrower, or rows would overlap and the last would
  // run past the raster. After a false result the raster may be partly filled.
  if (!pixels || pitch < static_cast<int>(row)) return false;
  if (static_cast<size_t>(pitch) == row) return ReadAll(fd, pixels, row * static_cast<size_t>(h));  // one read
  for (int y = 0; y < h; ++y)
    if (!ReadAll(fd, pixels + static_cast<size_t>(y) * pitch, row)) return false;
  return true;
}

bool PictureCache::ReadPacked([[maybe_unused]] int fd, [[maybe_unused]] size_t stored,
                              [[maybe_unused]] uint32_t format, [[maybe_unused]] int w, [[maybe_unused]] int h,
                              [[maybe_unused]] const Into& into) {
#if TUNELET_HAVE_ZSTD
  const size_t row = size_t{4} * static_cast<size_t>(w), bytes = row * static_cast<size_t>(h);
  std::vector<char> packed(stored);
  // The size the frame declares is compared before `into` is called, so a mismatch costs the
  // caller no raster. zstd's values for an unknown size or an error do not equal `bytes` either.
  if (!ReadAll(fd, packed.data(), stored) || ZSTD_getFrameContentSize(packed.data(), stored) != bytes) return false;
  int pitch = 0;
  auto* pixels = static_cast<char*>(into(format, pitch));
  if (!pixels || pitch < static_cast<int>(row)) return false;
  if (static_cast<size_t>(pitch) == row) {
    const size_t got = ZSTD_decompress(pixels, bytes, packed.data(), stored);  // straight into place
    return !ZSTD_isError(got) && got == bytes;
  }
  // zstd writes one unbroken run of bytes, so for a wider pitch the picture is unpacked on the
  // side and copied in row by row.
  std::vector<char> plain(bytes);
  const size_t got = ZSTD_decompress(plain.data(), bytes, packed.data(), stored);
  if (ZSTD_isError(got) || got != bytes) return false;
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * pitch, plain.data() + static_cast<size_t>(y) * row, row);
  return true;
#else
  return false;  // a build without zstd rasterises them instead
#endif
}

bool PictureCache::Pack([[maybe_unused]] const fs::path& plain, [[maybe_unused]] const fs::path& packed) {
#if TUNELET_HAVE_ZSTD
  const int fd = ::open(plain.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  Header header{};
  std::vector<char> pixels;
  // The header is checked for consistency with the file's own length, as there is no expected size
  // to compare with. The product is taken in 64 bits, which the largest two positive sides still
  // fit.
  bool ok = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > sizeof header &&
            ReadAll(fd, &header, sizeof header) && std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 &&
            header.version == kVersion && header.w > 0 && header.h > 0 &&
            static_cast<uint64_t>(st.st_size) - sizeof header ==
                uint64_t{4} * static_cast<uint64_t>(header.w) * static_cast<uint64_t>(header.h);
  if (ok) {
    pixels.resize(static_cast<size_t>(st.st_size) - sizeof header);
    ok = ReadAll(fd, pixels.data(), pixels.size());
  }
  ::close(fd);
  if (!ok) return false;
  // With room for the worst case, the compression cannot fail for lack of space.
  std::vector<char> out(ZSTD_compressBound(pixels.size()));
  // Packed once, at build time: a high level costs the build a little and the start nothing.
  const size_t size = ZSTD_compress(out.data(), out.size(), pixels.data(), pixels.size(), 12);
  if (ZSTD_isError(size)) return false;
  // Only the version changes; size and format carry over, so ReadFile checks both kinds in the
  // same way.
  header.version = kPackedVersion;
  const int to = ::open(packed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (to < 0) return false;
  ok = WriteAll(to, &header, sizeof header) && WriteAll(to, out.data(), size);
  return ::close(to) == 0 && ok;
#else
  return false;
#endif
}

void PictureCache::Write(const std::string& svg, int w, int h, uint32_t format, const void* pixels,
                         int pitch) const {
  if (!on() || w <= 0 || h <= 0 || !pixels) return;
  std::error_code ec;
  // A failure here is not looked at, since the open below then fails and the picture is simply not
  // kept.
  fs::create_directories(folder_, ec);
  const fs::path file = FileFor(svg, w, h);
  // A name of this writer's own: two processes (or threads) writing the same picture do not mix their bytes.
  static std::atomic<unsigned> serial{0};
  // The name ends in .part, so Prune neither counts nor removes it while it is being written. It
  // lies in the same folder as the final file, which lets the rename replace that in one step.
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
    // Only the 4 * w bytes of each row are written, leaving out the padding, so files hold tight
    // rows whatever pitch they came from.
    for (int y = 0; ok && y < h; ++y)
      ok = WriteAll(fd, static_cast<const char*>(pixels) + static_cast<size_t>(y) * pitch, row);
  }
  // The close comes first so that it happens even after a failed write, and its own result counts,
  // as some file systems report a write error only then.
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
  // Each increment sets `ec` afresh, so trouble with one file skips that file without ending the
  // walk.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".px" || !it->is_regular_file(ec)) continue;
    const uint64_t bytes = it->file_size(ec);
    if (ec) continue;
    kept.push_back({it->path(), it->last_write_time(ec), bytes});
    total += bytes;
  }
  if (total <= maxBytes_) return;
  // The modification time serves as the time of last use, because ReadFile renews it on each
  // successful read from this folder.
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
  for (const Kept& k : kept) {
    if (total <= maxBytes_) break;
    // Only a file removed here lowers the total. With a limit of 160 and files of 60, 60 and 50,
    // the oldest goes, 110 remain and the loop stops.
    if (fs::remove(k.file, ec)) total -= k.bytes;
  }
}

}  // namespace Quillmark::Platform::Draw
