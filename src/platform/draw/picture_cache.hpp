// Rasterised pictures kept on disk between runs, one file per picture and pixel size, so a start at a size seen
// before reads its pictures instead of rasterising them. A file is named by a hash of the picture's SVG text (and
// of the rasteriser's version) and the size: changed art or a new size simply finds nothing. A file that is short,
// foreign or of an unknown shape is ignored and written anew. The folder is kept to a bound, oldest used first.
// Beside it a shipped folder, made at build time in the same format and never written, is read for what the
// folder lacks: a first run then starts as quickly as a warm one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quillmark::Platform::Draw {

// The shipped pictures' folder, in the assets.
inline constexpr const char* kShippedPictures = "pictures";

class PictureCache {
 public:
  // Where the window keeps them: $XDG_CACHE_HOME/tunelet/pictures, else ~/.cache/tunelet/pictures; empty when
  // there is no home.
  static std::filesystem::path DefaultFolder();
  // Most bytes the folder holds after a write: a few whole screens of pictures at 4K.
  static constexpr uint64_t kMaxBytes = 160ull << 20;

  // Keeps nothing when `folder` is empty; reads what it lacks from `shipped` when one is given.
  explicit PictureCache(std::filesystem::path folder, uint64_t maxBytes = kMaxBytes,
                        std::filesystem::path shipped = {});

  // Where the pixels go: given the format they were kept in, the first byte and the row pitch to fill w x h
  // pixels of 4 bytes at; null to refuse.
  using Into = std::function<void*(uint32_t format, int& pitch)>;
  // Reads the picture rasterised from `svg` at w x h into what `into` gives, from the folder, else from the
  // shipped one; false when neither keeps it (or the files are unusable). `into` may be called once for each.
  bool Read(const std::string& svg, int w, int h, const Into& into) const;
  // A stand-in for a picture the folders lack at w x h: the same art shipped at the size nearest to it (by how
  // far each side is stretched), read as Read does into a raster of that size (given to `into`), which comes back
  // in gotW x gotH.
  // False when none is shipped. Drawn stretched until the picture is rasterised at its own size, it lets a first
  // frame show at once on a screen of a size the build did not draw.
  using SizedInto = std::function<void*(uint32_t format, int w, int h, int& pitch)>;
  bool ReadNearest(const std::string& svg, int w, int h, const SizedInto& into, int& gotW, int& gotH) const;
  // Keeps w x h pixels of 4 bytes in `format`, rows `pitch` bytes apart. Safe from any thread: each file is
  // written whole under another name and then renamed into place.
  void Write(const std::string& svg, int w, int h, uint32_t format, const void* pixels, int pitch) const;

  bool on() const { return !folder_.empty(); }
  // Whether Read may find anything: a folder or a shipped one.
  bool readable() const { return on() || !shipped_.empty(); }
  // The file a picture at w x h is kept in.
  std::filesystem::path FileFor(const std::string& svg, int w, int h) const;
  // Its name, the same in the folder and the shipped one.
  static std::string NameFor(const std::string& svg, int w, int h);
  // Writes the picture kept in `plain` to `packed` compressed, as the shipped ones are; Read takes either. False
  // when `plain` is not a kept picture, or the build has no zstd.
  static bool Pack(const std::filesystem::path& plain, const std::filesystem::path& packed);

 private:
  // Reads one file into what `into` gives; `touch` marks it used.
  static bool ReadFile(const std::filesystem::path& file, int w, int h, const Into& into, bool touch);
  static bool ReadPlain(int fd, uint32_t format, int w, int h, const Into& into);
  static bool ReadPacked(int fd, size_t stored, uint32_t format, int w, int h, const Into& into);
  // Removes the files used longest ago until the folder holds at most maxBytes_.
  void Prune() const;

  std::filesystem::path folder_;
  std::filesystem::path shipped_;  // empty: none
  uint64_t maxBytes_;
  // The sizes shipped of each art, by its name's hash; listed at the first stand-in asked for.
  mutable std::map<std::string, std::vector<std::pair<int, int>>> shippedSizes_;
  mutable bool shippedListed_ = false;
};

}  // namespace Quillmark::Platform::Draw
