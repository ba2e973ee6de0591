// Where the page's privacy answers point: scripts/web serves the assets' pages beside index.html, so a page
// opens the shipped privacy page in a browser tab from its own server, as the desktop opens its file.
#pragma once

#include <string>
#include <string_view>

namespace Quillmark::Platform::Web {

// The address of `page` (a path under the assets, such as "pages/privacy.html") beside the page, with `section`
// after a '#' when given; empty when the page's own address cannot be read.
std::string PageOwnUrl(std::string_view page, std::string_view section = {});

}  // namespace Quillmark::Platform::Web
