// The 2D interface model: what the panels draw and what pointers hit. Backends read it to draw; the pointer
// router (pointer.hpp) reads it to decide what is under a pointer.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform {

// A picture by name. `path` is its resource path ("" when it is only a name, as in the headless scene).
struct Sprite {
  std::string name;
  std::string path;
  Color tint{1, 1, 1, 1};  // what a backend without the picture draws
};
using SpriteRef = std::shared_ptr<const Sprite>;

// Something drawn that a pointer can hit.
class Graphic : public Component {
 public:
  bool takesPointer = true;
  Color color{1, 1, 1, 1};
};

class Image : public Graphic {
 public:
  SpriteRef sprite;
  // Drawn at the picture's own aspect, as large as fits and centred in the rect (which still takes the pointer);
  // otherwise the picture is stretched over the rect.
  bool preserveAspect = false;
  std::string SpriteName() const { return sprite ? sprite->name : std::string(); }
};

class Text : public Graphic {
 public:
  Text() { takesPointer = false; }
  std::string text;
  float fontSize = 32;
  // Broken into centred lines at the rect's width, in the one font size; otherwise one line, shrunk to fit.
  bool wrap = false;
};

// Button state tinting, read and assigned whole.
struct ColorSet {
  Color normal{1, 1, 1, 1};
  Color highlighted{0.96f, 0.96f, 0.96f, 1};
  Color pressed{0.78f, 0.78f, 0.78f, 1};
  Color selected{0.96f, 0.96f, 0.96f, 1};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  float multiplier = 1;
  float fadeSeconds = 0.1f;
  bool operator==(const ColorSet&) const = default;
};

class Button : public Component {
 public:
  ColorSet colorSet() const { return colors_; }
  void SetColorSet(const ColorSet& c) { colors_ = c; }
  bool interactable = true;
  std::vector<std::function<void()>> onClick;
  void Click() {
    if (!interactable) return;
    for (auto& f : onClick) f();
  }

 private:
  ColorSet colors_;
};

// Pointer callbacks bound by the scene: what a key listens to.
class PointerEvents : public Component {
 public:
  std::vector<std::function<void()>> onEnter, onExit, onDown, onUp;
};

// Computer keys bound by the scene: what a key's down and up call. Keys are named as InputEvent names them.
class KeyBindings : public Component {
 public:
  void Bind(std::string key, std::function<void()> down, std::function<void()> up) {
    bindings_[std::move(key)] = {std::move(down), std::move(up)};
  }
  bool Binds(const std::string& key) const { return bindings_.count(key) != 0; }
  void Down(const std::string& key) const { Call(key, true); }
  void Up(const std::string& key) const { Call(key, false); }

 private:
  void Call(const std::string& key, bool down) const {
    auto it = bindings_.find(key);
    if (it == bindings_.end()) return;
    const auto f = down ? it->second.first : it->second.second;  // a copy: the call may rebind
    if (f) f();
  }
  std::map<std::string, std::pair<std::function<void()>, std::function<void()>>> bindings_;
};

// A drawing layer. Higher sort orders draw above lower ones and are hit first.
class Canvas : public Component {
 public:
  static constexpr int kMaxSortOrder = 32767;
  void SetSortOrder(int order) { sortOrder_ = std::clamp(order, -kMaxSortOrder - 1, kMaxSortOrder); }
  int sortOrder() const { return sortOrder_; }

 private:
  int sortOrder_ = 0;
};

// The sort order of the nearest canvas on `o` or above it; 0 without one.
int SortOrderOf(const Object& o);
// Draw order of every shown graphic: by the sort order of its nearest canvas, then scene order.
std::vector<Graphic*> DrawList(const Scene& scene);
// The object that takes pointer events at `p`: the topmost hit graphic's nearest object (itself or an ancestor)
// that carries PointerEvents or a Button; nullptr over a gap. With `within`, only what lies in its subtree.
Object* PointerTargetAt(const Scene& scene, Vec2 p, const Object* within = nullptr);

}  // namespace Quillmark::Platform
