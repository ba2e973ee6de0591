// Texts: the font at each pixel size, and each text rendered once and kept while it is drawn.
#include <cstdio>
#include <string>
#include <tuple>

#include "platform/draw/painter.hpp"
#include "platform/draw/painter_parts.hpp"
#include "platform/text_layout.hpp"

namespace Quillmark::Platform::Draw {

using namespace Detail;

TTF_Font* Painter::Font(int pixelSize) {
  if (!ttfReady_ || fontFile_.empty()) return nullptr;
  if (auto it = fonts_.find(pixelSize); it != fonts_.end()) {
    it->second.drawn = draws_;
    return it->second.font;
  }
  TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), pixelSize);
  if (!font) std::fprintf(stderr, "tunelet: %s: %s\n", fontFile_.c_str(), TTF_GetError());
  fonts_[pixelSize] = {font, draws_};
  return font;
}

void Painter::DrawText(const std::string& text, float pixelSize, Color color, const SDL_Rect& dst, float opacity,
                       bool wrap) {
  if (text.empty() || dst.w <= 0 || dst.h <= 0) return;
  int px = static_cast<int>(DrawnTextSize(pixelSize, 1));
  const uint32_t packed = Packed(color);
  auto key = std::make_tuple(text, px, packed, wrap ? dst.w : -1);
  auto it = texts_.find(key);
  if (it != texts_.end()) it->second.drawn = draws_;
  if (it == texts_.end()) {
    TTF_Font* font = Font(px);
    if (!font) return;
    // Shrink until it fits the width: a long status line stays whole on a phone.
    int w = 0, h = 0;
    if (!wrap && TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 && w > dst.w && w > 0) {
      px = std::max(6, px * dst.w / w);
      font = Font(px);
      if (!font) return;
    }
    // Those this frame has drawn stay: its recorded ops still copy them.
    if (texts_.size() >= kMaxTexts)
      for (auto i = texts_.begin(); i != texts_.end();) {
        if (i->second.drawn == draws_) {
          ++i;
          continue;
        }
        if (i->second.texture) SDL_DestroyTexture(i->second.texture);
        i = texts_.erase(i);
      }
    const SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    Cached entry;
    entry.drawn = draws_;
    // Wrapped, the lines are the ones the scene and the dump work out (text_layout.hpp), never the font's own
    // breaks, which split a word too long for the width.
    std::string lines;
    if (wrap)
      for (const std::string& line :
           LayOutText(text, static_cast<float>(px), static_cast<float>(dst.w), true).lines)
        lines += (lines.empty() ? "" : "\n") + line;
    if (wrap) TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = wrap ? TTF_RenderUTF8_Blended_Wrapped(font, lines.c_str(), c, 0)
                          : TTF_RenderUTF8_Blended(font, text.c_str(), c);
    if (wrap) TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_LEFT);
    if (s) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
      entry.w = s->w;
      entry.h = s->h;
      SDL_FreeSurface(s);
    }
    it = texts_.emplace(key, entry).first;
  }
  const Cached& t = it->second;
  if (!t.texture) return;
  const SDL_Rect at{dst.x + (dst.w - t.w) / 2, dst.y + (dst.h - t.h) / 2, t.w, t.h};
  SDL_SetTextureAlphaMod(t.texture, Channel(opacity));
  if (!owner_) piece_ = 0;
  uint64_t look = std::hash<std::string>{}(text);
  look ^= (static_cast<uint64_t>(px) << 40) ^ (static_cast<uint64_t>(packed) << 8) ^
          static_cast<uint64_t>(wrap ? dst.w : 0);
  Copy(t.texture, nullptr, at, look);
}

}  // namespace Quillmark::Platform::Draw
