#include "platform/links.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace Quillmark::Platform {

namespace {

namespace fs = std::filesystem;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Marks that turn the text around them (the Arabic letter mark, the left-to-right and right-to-left marks, the
// embeddings, overrides and isolates): shown in a browser's address bar or a terminal, they make an address read
// as another one.
bool IsDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// What is wrong with the address's characters, or nullopt: it must be UTF-8 in its shortest form, with no space,
// no control character of either range and no direction control.
std::optional<std::string> BadCharacter(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      if (lead <= ' ' || lead == 0x7f) return "spaces or control characters in the address";
      ++i;
      continue;
    }
    const auto notUtf8 = [&](const char* what) {
      return "not UTF-8 at byte " + std::to_string(i) + " of the address (" + what + ")";
    };
    // How many bytes the character takes, the bits its first byte holds, and the least character that needs
    // that many (a smaller one written longer is an overlong form, which a decoder may read as something else).
    size_t length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0xC0) return notUtf8("a byte that begins no character");
    if (lead < 0xC2) return notUtf8("an overlong form");
    if (lead < 0xE0) {
      length = 2;
      c = lead & 0x1Fu;
      least = 0x80;
    } else if (lead < 0xF0) {
      length = 3;
      c = lead & 0x0Fu;
      least = 0x800;
    } else if (lead < 0xF5) {
      length = 4;
      c = lead & 0x07u;
      least = 0x10000;
    } else {
      return notUtf8("a byte UTF-8 never uses");
    }
    if (i + length > s.size()) return notUtf8("a character cut short");
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return notUtf8("a character cut short");
      c = (c << 6) | (next & 0x3Fu);
    }
    if (c < least) return notUtf8("an overlong form");
    if (c >= 0xD800 && c <= 0xDFFF) return notUtf8("a surrogate");
    if (c > 0x10FFFF) return notUtf8("beyond the last character");
    if (c <= 0x9F) return "spaces or control characters in the address";
    if (IsDirectionControl(c)) return "a text-direction control in the address";
    i += length;
  }
  return std::nullopt;
}

// The host of an http(s) address, between "//" and the path, query or fragment, without a user or a port.
std::string_view Host(std::string_view url) {
  std::string_view authority = url.substr(url.find("//") + 2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) return authority.substr(1, authority.find(']') - 1);
  return authority.substr(0, authority.find(':'));
}

// A file names a file inside the assets folder once every link and "." is out of the way.
bool InsideAssets(const std::string& path, const fs::path& assetsRoot) {
  std::error_code ec;
  const fs::path file = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path root = fs::canonical(assetsRoot, ec);
  if (ec || root.empty()) return false;
  const auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return r == root.end() && f != file.end() && fs::is_regular_file(file, ec);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void PercentEncode(std::string_view text, std::string& out) {
  constexpr const char* kHex = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80 && std::isalnum(b)) {
      out += c;
    } else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

}  // namespace

std::string FileUrl(const fs::path& file, std::string_view fragment) {
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  if (ec) absolute = file;
  std::string url = "file://";
  PercentEncode(absolute.lexically_normal().native(), url);
  if (!fragment.empty()) {
    url += '#';
    PercentEncode(fragment, url);
  }
  return url;
}

std::optional<std::string> FileUrlPath(std::string_view url, std::string* why) {
  const auto fail = [why](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!StartsWithNoCase(url, "file://")) return fail("not a file address");
  std::string_view rest = url.substr(std::string_view("file://").size());
  // The fragment names a place in the page, never another file.
  rest = rest.substr(0, rest.find('#'));
  if (rest.find('?') != std::string_view::npos) return fail("a query in a file address");
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("no path in the file address");
  if (slash != 0 && !(slash == 9 && StartsWithNoCase(rest, "localhost"))) return fail("a file on another computer");
  rest.remove_prefix(slash);
  std::string path;
  path.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
    if (high < 0 || low < 0) return fail("a '%' not followed by two hex digits");
    const char c = static_cast<char>(high * 16 + low);
    // An encoded '/' would join two parts of the path that the check of its parts below saw as one.
    if (c == '/') return fail("an encoded '/' in its path");
    if (c == '\0') return fail("an encoded NUL in its path");
    path += c;
    i += 2;
  }
  for (const auto& part : fs::path(path))
    if (part == "..") return fail("'..' in its path");
  return path;
}

std::optional<std::string> RefuseUrl(const std::string& url, const fs::path& assetsRoot) {
  if (url.empty()) return "an empty address";
  if (url.size() > kMaxUrlBytes) return "longer than " + std::to_string(kMaxUrlBytes) + " bytes";
  if (auto bad = BadCharacter(url)) return bad;
  if (url.front() == '-') return "it would be read as an option";
  if (StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://")) {
    if (Host(url).empty()) return "no host in the address";
    return std::nullopt;
  }
  if (StartsWithNoCase(url, "file://")) {
    std::string why;
    const std::optional<std::string> path = FileUrlPath(url, &why);
    if (!path) return "a file outside the app's own pages (" + why + ")";
    if (InsideAssets(*path, assetsRoot)) return std::nullopt;
    return "a file outside the app's own pages";
  }
  return "not a web address (only http and https are opened)";
}

void GuardedAppServices::OpenURL(const std::string& url) {
  if (const auto why = RefuseUrl(url, assets_)) {
    // Only the start of a refused address is shown, and nothing in it can move the terminal or turn its text
    // around: every byte beyond ASCII goes too, as it may be half a character or a control.
    std::string shown = url.substr(0, 80);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    std::fprintf(stderr, "tunelet: not opening '%s%s': %s\n", shown.c_str(), url.size() > 80 ? "..." : "",
                 why->c_str());
    return;
  }
  if (!inner_) return;
  if (!check_) return inner_->OpenURL(url);
  AppServices* inner = inner_;
  check_(url, [inner, url] { inner->OpenURL(url); });
}

}  // namespace Quillmark::Platform
