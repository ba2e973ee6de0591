// Reading the pictures' SVG files and rasterising them at the size they are drawn.
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/draw/painter.hpp"
#include "platform/draw/painter_parts.hpp"
#include "platform/plain_file.hpp"

namespace Quillmark::Platform::Draw {

namespace {

// A picture's file is read whole and parsed whole: far beyond the largest art (a few KiB), far below what would
// tie up the memory of a small machine.
constexpr size_t kMaxSvgBytes = size_t{4} * 1024 * 1024;

}  // namespace

namespace {

// The root element's own size attributes give way to the wanted pixel size, and the view box is told to stretch:
// the picture is then rasterised sharp at exactly that size, whatever its own aspect.
std::string Stretched(const std::string& svg, int w, int h) {
  const size_t open = svg.find("<svg");
  const size_t close = open == std::string::npos ? std::string::npos : svg.find('>', open);
  if (close == std::string::npos) return svg;
  std::string tag = svg.substr(open, close - open);
  for (const char* attribute : {" width=", " height=", " preserveAspectRatio="}) {
    const size_t at = tag.find(attribute);
    if (at == std::string::npos) continue;
    const size_t quote = at + std::char_traits<char>::length(attribute);
    if (quote >= tag.size()) continue;
    const size_t end = tag.find(tag[quote], quote + 1);
    if (end == std::string::npos) continue;
    tag.erase(at, end + 1 - at);
  }
  tag += " width='" + std::to_string(w) + "' height='" + std::to_string(h) + "' preserveAspectRatio='none'";
  return svg.substr(0, open) + tag + svg.substr(close);
}

// A number attribute of the root element, or 0.
float RootNumber(const std::string& tag, const char* attribute) {
  const size_t at = tag.find(attribute);
  if (at == std::string::npos) return 0;
  return std::strtof(tag.c_str() + at + std::char_traits<char>::length(attribute) + 1, nullptr);
}

// The picture's own width / height, from its view box (else its size attributes); 0 when it has neither.
float OwnAspect(const std::string& svg) {
  const size_t open = svg.find("<svg");
  const size_t close = open == std::string::npos ? std::string::npos : svg.find('>', open);
  if (close == std::string::npos) return 0;
  const std::string tag = svg.substr(open, close - open);
  if (const size_t box = tag.find("viewBox="); box != std::string::npos) {
    const char* p = tag.c_str() + box + 9;
    float v[4] = {};
    char* end = nullptr;
    for (float& f : v) {
      while (*p == ' ' || *p == ',') ++p;
      f = std::strtof(p, &end);
      if (end == p) return 0;
      p = end;
    }
    return v[2] > 0 && v[3] > 0 ? v[2] / v[3] : 0;
  }
  const float w = RootNumber(tag, " width="), h = RootNumber(tag, " height=");
  return w > 0 && h > 0 ? w / h : 0;
}

}  // namespace

// Thread-safe: SDL_image's rasteriser keeps no state between calls.
SDL_Surface* Detail::RasteriseSvg(const std::string& svgText, int w, int h) {
  const std::string svg = Stretched(svgText, w, h);
  SDL_Surface* surface = nullptr;
  if (SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()))) {
    surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
  }
  return surface;
}

const std::string* Painter::SvgText(const std::string& resourcePath) {
  auto text = svgTexts_.find(resourcePath);
  if (text == svgTexts_.end()) {
    std::string contents;
    const std::filesystem::path file = root_ / (resourcePath + ".svg");
    std::string why;
    if (std::optional<std::string> read = ReadPlainFile(file, kMaxSvgBytes, &why))
      contents = std::move(*read);
    else if (why != "not found")
      std::fprintf(stderr, "tunelet: %s: %s; drawn as a stand-in tile\n", file.c_str(), why.c_str());
    aspects_[resourcePath] = OwnAspect(contents);
    text = svgTexts_.emplace(resourcePath, std::move(contents)).first;
  }
  return text->second.empty() ? nullptr : &text->second;
}

void Painter::Fitted(const std::string& resourcePath, int& w, int& h) {
  if (!SvgText(resourcePath)) return;
  const float aspect = aspects_[resourcePath];
  if (aspect <= 0) return;
  // As large as fits: the picture at exactly this size is the same raster, stretched or not, so both share it.
  if (static_cast<float>(w) > static_cast<float>(h) * aspect)
    w = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * aspect)));
  else
    h = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) / aspect)));
}

}  // namespace Quillmark::Platform::Draw
