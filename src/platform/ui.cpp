/*
 * Puts the visible graphics in drawing order and finds the object a pointer hits. PointerTargetAt
 * walks DrawList from its end, so the graphic drawn last is tried first and hidden objects are
 * never hit.
 */
#include "platform/ui.hpp"

namespace Quillmark::Platform {

int SortOrderOf(const Object& o) {
  // The nearest canvas decides alone; orders of canvases further up are not added.
  for (const Object* at = &o; at; at = at->parent())
    if (const Canvas* c = at->GetComponent<Canvas>()) return c->sortOrder();
  return 0;
}

std::vector<Graphic*> DrawList(const Scene& scene) {
  std::vector<std::pair<int, Graphic*>> items;
  scene.ForEachObject([&](Object& o, int) {
    if (!o.ShownInHierarchy()) return;
    for (const auto& c : o.components())
      if (auto* g = dynamic_cast<Graphic*>(c.get())) items.emplace_back(SortOrderOf(o), g);
  });
  // Has to be stable: graphics of equal order keep the order in which the scene walk met them.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Graphic*> out;
  out.reserve(items.size());
  for (auto& [order, g] : items) out.push_back(g);
  return out;
}

Object* PointerTargetAt(const Scene& scene, Vec2 p, const Object* within) {
  const auto inside = [within](const Object& o) {
    for (const Object* at = &o; at; at = at->parent())
      if (at == within) return true;
    return false;
  };
  const auto list = DrawList(scene);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Graphic* g = *it;
    if (!g->takesPointer) continue;
    Object& o = g->GetObject();
    // Graphics outside `within` are passed over, so they do not block those below.
    if (within && !inside(o)) continue;
    if (!o.WorldRect().Contains(p)) continue;
    // The listener may be an ancestor: a picture inside a button yields the button's object.
    for (Object* at = &o; at; at = at->parent())
      if (at->GetComponent<PointerEvents>() || at->GetComponent<Button>()) return at;
    return nullptr;  // the topmost picture takes the pointer even when nothing listens: it covers what is below
  }
  return nullptr;
}

}  // namespace Quillmark::Platform
