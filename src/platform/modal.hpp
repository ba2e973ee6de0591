// Modal layers: something shown over the whole scene that takes every pointer and key while it is up (the
// full-screen ad, a dialog). Nothing beneath it hears a pointer, a computer key sounds nothing, and the back key
// closes it instead of reaching the scene. Opening one lifts whatever was held (pointer.hpp), so no key is left
// pressed under it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/input.hpp"

namespace Quillmark::Platform {

class Object;

class ModalLayer {
 public:
  virtual ~ModalLayer() = default;
  // A layer of the scene (a dialog) names its object: pointers then reach what lies in its subtree as usual,
  // and nothing outside it. A layer drawn by a backend (the house interstitial) names none and hears every
  // pointer down itself.
  virtual const Object* Root() const { return nullptr; }
  // A mouse button went down or a touch began while this layer, with no root, is on top (layout pixels).
  virtual void PointerDown(const InputEvent& e) { (void)e; }
  // The back key (or Escape) went down while this layer is on top.
  virtual void Back() = 0;
};

// The layers that are up, the newest on top. Layers are owned elsewhere and close themselves before they go.
class ModalStack {
 public:
  void Open(ModalLayer& layer) {
    Close(layer);
    layers_.push_back(&layer);
    ++opened_;
  }
  void Close(ModalLayer& layer) { std::erase(layers_, &layer); }
  ModalLayer* Top() const { return layers_.empty() ? nullptr : layers_.back(); }
  // Counts every Open, so the router can tell that a layer came up since it last looked.
  uint64_t openCount() const { return opened_; }

 private:
  std::vector<ModalLayer*> layers_;
  uint64_t opened_ = 0;
};

}  // namespace Quillmark::Platform
