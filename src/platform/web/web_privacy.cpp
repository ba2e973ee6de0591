#include "platform/web/web_privacy.hpp"

#include <emscripten.h>

#include <cstdlib>

namespace Quillmark::Platform::Web {

namespace {

// The browser resolves against the page's own address and encodes what needs it; null when it cannot.
// clang-format off: the JavaScript inside goes to the compiler as it is written
EM_JS(char*, ResolveBesideThePage, (const char* relative), {
  try {
    const url = new URL(UTF8ToString(relative), document.baseURI).href;
    const size = lengthBytesUTF8(url) + 1;
    const out = _malloc(size);
    stringToUTF8(url, out, size);
    return out;
  } catch (e) {
    return 0;
  }
});
// clang-format on

}  // namespace

std::string PageOwnUrl(std::string_view page, std::string_view section) {
  std::string relative(page);
  if (!section.empty()) relative.append("#").append(section);
  char* resolved = ResolveBesideThePage(relative.c_str());
  if (!resolved) return {};
  std::string url(resolved);
  std::free(resolved);
  return url;
}

}  // namespace Quillmark::Platform::Web
