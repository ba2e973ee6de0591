#include "platform/draw/damage.hpp"

#include <algorithm>
#include <limits>

namespace Quillmark::Platform::Draw {

namespace {

int64_t AreaOf(const SDL_Rect& r) { return int64_t{r.w} * r.h; }

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect Clipped(const SDL_Rect& r, const SDL_Rect& screen) {
  SDL_Rect out{};
  if (!SDL_IntersectRect(&r, &screen, &out)) return {};
  return out;
}

void Add(Damage& d, const SDL_Rect& r, const SDL_Rect& screen) {
  const SDL_Rect c = Clipped(r, screen);
  if (!Empty(c)) d.rects.push_back(c);
}

void MakeWhole(Damage& d, const SDL_Rect& screen) {
  d.rects.clear();
  d.rects.push_back(screen);
  d.whole = true;
}

}  // namespace

bool DrawOp::SameAs(const DrawOp& o) const {
  return texture == o.texture && look == o.look && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w &&
         src.h == o.src.h && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h &&
         color.r == o.color.r && color.g == o.color.g && color.b == o.color.b && color.a == o.color.a &&
         blend == o.blend && scale == o.scale;
}

int64_t Damage::Area() const {
  int64_t a = 0;
  for (const SDL_Rect& r : rects) a += AreaOf(r);
  return a;
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return !Empty(a) && !Empty(b) && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

void FindDamage(const std::vector<DrawOp>& before, const std::vector<DrawOp>& now, SDL_Rect screen, Damage& out,
                DamageScratch& scratch) {
  out.rects.clear();
  out.whole = false;
  out.firstChanged = now.size();
  // Mostly the same ops in the same order: walked side by side until they part.
  size_t i = 0;
  for (; i < now.size() && i < before.size() && now[i].id == before[i].id; ++i) {
    if (now[i].SameAs(before[i])) continue;
    out.firstChanged = std::min(out.firstChanged, i);
    Add(out, before[i].dst, screen);
    Add(out, now[i].dst, screen);
  }
  if (i < now.size() || i < before.size()) {
    out.firstChanged = std::min(out.firstChanged, i);
    // From where they part, each op now is looked for among the rest of the last frame's by who made it.
    scratch.before.clear();
    for (size_t j = i; j < before.size(); ++j) scratch.before.emplace_back(before[j].id, j);
    std::sort(scratch.before.begin(), scratch.before.end());
    scratch.seen.assign(before.size(), 0);
    size_t lastMatched = 0;
    bool reordered = false;
    for (size_t k = i; k < now.size(); ++k) {
      const auto at =
          std::lower_bound(scratch.before.begin(), scratch.before.end(), std::make_pair(now[k].id, size_t{0}));
      const bool found = at != scratch.before.end() && at->first == now[k].id && !scratch.seen[at->second];
      if (!found) {
        Add(out, now[k].dst, screen);
        continue;
      }
      const size_t j = at->second;
      // One id twice (a picture drawn twice by the ads' calls) is matched once; the other counts as new.
      scratch.seen[j] = 1;
      if (j < lastMatched) reordered = true;
      lastMatched = j;
      if (!now[k].SameAs(before[j])) {
        Add(out, before[j].dst, screen);
        Add(out, now[k].dst, screen);
      }
    }
    for (size_t j = i; j < before.size(); ++j)
      if (!scratch.seen[j]) Add(out, before[j].dst, screen);
    // What covers what has changed: everything under or over a moved op may show differently.
    if (reordered) {
      MakeWhole(out, screen);
      out.firstChanged = 0;
      return;
    }
  }
  SettleDamage(now, screen, out);
}

void SettleDamage(const std::vector<DrawOp>& ops, SDL_Rect screen, Damage& d) {
  if (d.whole) return;
  auto& rects = d.rects;
  for (bool changed = true; changed;) {
    changed = false;
    // Overlapping rectangles become one: each pixel is drawn once.
    for (size_t a = 0; a < rects.size(); ++a)
      for (size_t b = a + 1; b < rects.size();) {
        if (Overlap(rects[a], rects[b])) {
          rects[a] = Union(rects[a], rects[b]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
          changed = true;
        } else {
          ++b;
        }
      }
    // A stretched op touched by a rectangle is drawn whole inside it.
    for (SDL_Rect& r : rects)
      for (const DrawOp& op : ops) {
        if (!op.Stretched()) continue;
        const SDL_Rect on = Clipped(op.dst, screen);
        if (Overlap(r, on) && !Contains(r, on)) {
          r = Union(r, on);
          changed = true;
        }
      }
    // Too many: the pair whose join adds least is joined.
    while (rects.size() > kMaxDamageRects) {
      size_t bestA = 0, bestB = 1;
      int64_t best = std::numeric_limits<int64_t>::max();
      for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b) {
          const int64_t added = AreaOf(Union(rects[a], rects[b])) - AreaOf(rects[a]) - AreaOf(rects[b]);
          if (added < best) {
            best = added;
            bestA = a;
            bestB = b;
          }
        }
      rects[bestA] = Union(rects[bestA], rects[bestB]);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
      changed = true;
    }
  }
  if (static_cast<double>(d.Area()) >= kWholeDamageShare * static_cast<double>(AreaOf(screen)))
    MakeWhole(d, screen);
}

}  // namespace Quillmark::Platform::Draw
