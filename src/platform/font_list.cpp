#include "platform/font_list.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/plain_file.hpp"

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

// The listed paths, or nothing after reporting why the file is unusable. Read a piece at a time, so a line over
// the limit is refused once it passes it, however long the file.
std::optional<std::vector<fs::path>> Parse(PlainFile& in, const fs::path& file, const fs::path& assetsRoot) {
  std::vector<fs::path> paths;
  std::string line;
  int number = 1;
  const auto take = [&] {
    const std::string entry = Trimmed(line);
    line.clear();
    ++number;
    if (entry.empty() || entry[0] == '#') return;
    const fs::path p(entry);
    paths.push_back(p.is_absolute() ? p : assetsRoot / p);
  };
  char piece[4096];
  for (int64_t got; (got = in.Read(piece, sizeof piece)) != 0;) {
    if (got < 0) {
      Report(file, "cannot read: " + std::error_code(errno, std::generic_category()).message());
      return std::nullopt;
    }
    for (const char c : std::string_view(piece, static_cast<size_t>(got))) {
      if (c == '\n') {
        take();
        continue;
      }
      line += c;
      if (line.size() > kMaxLine) {
        Report(file, "line " + std::to_string(number) + " is longer than 4 KiB");
        return std::nullopt;
      }
    }
  }
  if (!line.empty()) take();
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
  PlainFile in;
  std::string why;
  switch (in.Open(file, &why)) {
    case PlainFile::Opened::kOk: break;
    case PlainFile::Opened::kNotFound: return BuiltInFontList();
    case PlainFile::Opened::kNotRegular: Report(file, "cannot read: is " + why); return BuiltInFontList();
    case PlainFile::Opened::kFailed: Report(file, "cannot read: " + why); return BuiltInFontList();
  }
  std::optional<std::vector<fs::path>> listed = Parse(in, file, assetsRoot);
  return listed ? std::move(*listed) : BuiltInFontList();
}

}  // namespace Quillmark::Platform
