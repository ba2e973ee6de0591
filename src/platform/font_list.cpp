#include "platform/font_list.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace Quillmark::Platform {

namespace {

namespace fs = std::filesystem;

// Longer than any real path; a longer line means the file is not a font list at all.
constexpr size_t kMaxLine = 4096;

void Report(const fs::path& file, const std::string& reason) {
  std::fprintf(stderr, "tunelet: %s: %s; using the built-in font list\n", file.string().c_str(), reason.c_str());
}

std::string Trimmed(const std::string& s) {
  constexpr const char* kBlanks = " \t\r\f\v";
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The listed paths, or nothing after reporting why the file is unusable.
std::optional<std::vector<fs::path>> Parse(const fs::path& file, const fs::path& assetsRoot) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    Report(file, "cannot read: is a folder");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Report(file, "cannot read: " + std::error_code(errno, std::generic_category()).message());
    return std::nullopt;
  }
  std::vector<fs::path> paths;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.size() > kMaxLine) {
      Report(file, "line " + std::to_string(number) + " is longer than 4 KiB");
      return std::nullopt;
    }
    const std::string entry = Trimmed(line);
    if (entry.empty() || entry[0] == '#') continue;
    const fs::path p(entry);
    paths.push_back(p.is_absolute() ? p : assetsRoot / p);
  }
  if (in.bad()) {
    Report(file, "cannot read");
    return std::nullopt;
  }
  // Every line commented out is more likely a slip than a wish for no text at all.
  if (paths.empty()) {
    Report(file, "lists no font");
    return std::nullopt;
  }
  return paths;
}

}  // namespace

std::vector<fs::path> BuiltInFontList() {
  return {
      "/usr/share/fonts/truetype/andika/Andika-Bold.ttf",
      "/usr/share/fonts/truetype/andika/Andika-Regular.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
}

std::vector<fs::path> ReadFontList(const fs::path& assetsRoot) {
  const fs::path file = assetsRoot / "fonts.list";
  std::error_code ec;
  if (!fs::exists(file, ec)) return BuiltInFontList();
  std::optional<std::vector<fs::path>> listed = Parse(file, assetsRoot);
  return listed ? std::move(*listed) : BuiltInFontList();
}

}  // namespace Quillmark::Platform
