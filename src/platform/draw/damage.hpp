// What changed between two frames. The painter records a frame as the copies and fills it makes (DrawOp), each
// tagged with who made it and what it shows; comparing them with the last frame's gives the window rectangles
// that differ, and only those are drawn again, clipped, over what the target still holds.
//
// A clipped copy at its own size lands exactly where the whole copy would, pixel for pixel. A stretched one does
// not: the stretch starts its sampling where the clip cuts it, so its pixels shift. Every rectangle therefore
// grows until each stretched copy it touches lies wholly inside it, and what is drawn again is the same as a
// whole frame would draw.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Quillmark::Platform::Draw {

// One copy of a texture (or a fill, without one) as a frame makes it: drawn again from these fields alone.
struct DrawOp {
  SDL_Texture* texture = nullptr;  // null: a fill of `color` over `dst`
  SDL_Rect src{};                  // the part of the texture; w 0 for the whole
  int texW = 0, texH = 0;          // the texture's size
  SDL_Rect dst{};
  SDL_Color color{255, 255, 255, 255};  // the texture's colour and alpha mods, or the fill's colour
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  uint64_t id = 0;    // who made it: the same graphic's same piece, frame after frame
  uint64_t look = 0;  // what it shows: its picture or text at its size, and the piece of it

  // Copied at a size other than its source's: clipping would move its pixels.
  bool Stretched() const {
    if (!texture) return false;
    const int w = src.w ? src.w : texW, h = src.h ? src.h : texH;
    return w != dst.w || h != dst.h;
  }
  bool SameAs(const DrawOp& o) const;
};

struct Damage {
  std::vector<SDL_Rect> rects;  // where to draw again, in window pixels, inside the screen
  bool whole = false;           // the whole screen (rects then holds just it)
  size_t firstChanged = 0;      // the ops before this one show what they showed, where they showed it
  int64_t Area() const;
};

// Reused from frame to frame, so a steady frame allocates nothing.
struct DamageScratch {
  std::vector<std::pair<uint64_t, size_t>> before;  // the last frame's ops by id
  std::vector<size_t> matched;                      // for each op now, its index before (or npos)
  std::vector<char> seen;                           // which of the last frame's ops are drawn now
};

// Most rectangles a frame draws again; more are joined, the pair whose join adds least first.
inline constexpr size_t kMaxDamageRects = 8;
// Past this share of the screen one rectangle for the whole of it is cheaper than many.
inline constexpr double kWholeDamageShare = 0.6;

// The rectangles where `now` differs from `before` on a screen of `screen`: an op that moved, changed, came or
// went damages where it was and where it is; ops that changed their order damage everything.
void FindDamage(const std::vector<DrawOp>& before, const std::vector<DrawOp>& now, SDL_Rect screen, Damage& out,
                DamageScratch& scratch);

// Grows and joins `damage`'s rectangles until every stretched op in `ops` that touches one lies wholly inside it,
// none overlap, there are at most kMaxDamageRects, and less than kWholeDamageShare of the screen stays in parts.
void SettleDamage(const std::vector<DrawOp>& ops, SDL_Rect screen, Damage& damage);

bool Overlap(const SDL_Rect& a, const SDL_Rect& b);
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b);

}  // namespace Quillmark::Platform::Draw
