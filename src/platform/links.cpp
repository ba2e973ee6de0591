#include "platform/links.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace Quillmark::Platform {

namespace {

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// A file address names a file inside the assets folder, once every "..", link and "%" escape is out of the way.
bool InsideAssets(const std::string& url, const std::filesystem::path& assetsRoot) {
  std::string rest = url.substr(std::string_view("file://").size());
  if (rest.rfind("localhost/", 0) == 0) rest.erase(0, std::string_view("localhost").size());
  if (rest.empty() || rest.front() != '/' || rest.find('%') != std::string::npos) return false;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::canonical(rest, ec);
  if (ec) return false;
  const std::filesystem::path root = std::filesystem::canonical(assetsRoot, ec);
  if (ec || root.empty()) return false;
  const auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return r == root.end() && f != file.end() && std::filesystem::is_regular_file(file, ec);
}

}  // namespace

std::optional<std::string> RefuseUrl(const std::string& url, const std::filesystem::path& assetsRoot) {
  if (url.empty()) return "an empty address";
  if (url.size() > kMaxUrlBytes) return "longer than " + std::to_string(kMaxUrlBytes) + " bytes";
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return "spaces or control characters in the address";
  if (url.front() == '-') return "it would be read as an option";
  if (StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://")) {
    const size_t hostStart = url.find("//") + 2;
    if (hostStart >= url.size() || url[hostStart] == '/') return "no host in the address";
    return std::nullopt;
  }
  if (StartsWithNoCase(url, "file://")) {
    if (InsideAssets(url, assetsRoot)) return std::nullopt;
    return "a file outside the app's own pages";
  }
  return "not a web address (only http and https are opened)";
}

void GuardedAppServices::OpenURL(const std::string& url) {
  if (const auto why = RefuseUrl(url, assets_)) {
    // Only the start of a refused address is shown, and nothing in it can move the terminal.
    std::string shown = url.substr(0, 80);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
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
