// The scene: its objects in their tree, lookup, queued destruction, scene loads and the phases of a frame.
//
// This is the one include a component needs; the parts live beside it:
// - object.hpp: Component and Object, and the lifecycle of a component's steps;
// - template.hpp: recipes for objects made while the scene runs;
// - scheduler.hpp and task.hpp: continuations and the promises they keep.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/handle.hpp"
#include "platform/object.hpp"
#include "platform/scheduler.hpp"
#include "platform/task.hpp"
#include "platform/template.hpp"

namespace Quillmark::Platform {

class Host;

class Scene {
 public:
  explicit Scene(Host& host);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Host& host() const { return *host_; }
  uint32_t sceneId() const { return sceneId_; }

  // The size of the play surface in layout pixels: the rectangle root objects are placed in. A backend sets it
  // from its window's shape (layout.hpp), so anchored placements follow the screen; it survives Load.
  Vec2 surface() const { return surface_; }
  Rect SurfaceRect() const { return {0, 0, surface_.x, surface_.y}; }
  // The whole window in the surface's layout pixels: the surface and what lies around it (the banner's strip, the
  // margins beyond the widest shape), for what must cover all of it, as a dialog's dimming does. A surface set
  // alone is the whole window.
  Rect WindowRect() const { return window_; }
  void SetSurface(Vec2 size) { SetSurface(size, {0, 0, size.x, size.y}); }
  void SetSurface(Vec2 size, Rect window) {
    surface_ = size;
    window_ = window;
  }

  Object& CreateObject(std::string name, Object* parent = nullptr);
  Object& CreateFrom(const Template& t, Object* parent) { return t.CreateFrom(*this, parent); }
  // Queues the destruction of `object` and its subtree: carried out at the end of this frame, or at the end of
  // the first frame at which `delaySeconds` of frame time have passed.
  void Destroy(Object* object, double delaySeconds = 0);
  // A root object marked so is kept by Load.
  void KeepAcrossLoads(Object* object);

  // Builds a scene: every object not marked to survive is destroyed at once, then `build` runs and the creation
  // steps of the new components follow. Must not be called from inside a frame.
  void Load(const std::function<void(Scene&)>& build);

  // Lookup: `nameOrPath` with a '/' is a path from a root ("ui/keys/noteC1"); otherwise the first object of that
  // name in scene order (roots in order, each depth first in child order).
  Object* Find(std::string_view nameOrPath) const;
  void ForEachObject(const std::function<void(Object&, int depth)>& visit) const;
  std::vector<Object*> Roots() const;
  size_t ObjectCount() const;

  // The lifecycle phases of a frame, run by Host::RunFrame in the order of its frame table.
  void RunSceneStartSteps();
  void RunFrameSteps();
  void RunContinuations() { scheduler_.ResumeDue(); }
  void RunDestruction();
  // The earliest time the scene has work of its own (see Host::NextDueTime).
  double NextDueTime() const;

  Scheduler& scheduler() { return scheduler_; }
  Object* Resolve(ObjectId id) const;

  // Runs creation steps queued by builders (see the lifecycle notes above).
  void RunCreationSteps();

 private:
  friend class Object;
  friend class Template;
  void Register(Component& c);
  void DestroyNow(Object* object);
  std::string Path(const Object& o) const;

  struct Slot {
    std::unique_ptr<Object> object;
    uint32_t generation = 1;
  };
  struct Delayed {
    ObjectId id;
    double at;
  };

  Host* host_;
  uint32_t sceneId_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<ObjectId> roots_;
  std::vector<Component*> creationQueue_;
  std::vector<ObjectId> destroyQueue_;
  std::vector<Delayed> delayed_;
  std::vector<std::pair<ObjectId, Component*>> frameList_;  // snapshot of a phase's components, reused
  int buildDepth_ = 0;
  bool startsPending_ = false;  // a component may be waiting for its scene-start step
  Scheduler scheduler_;
  Vec2 surface_{kReferenceWidth, kReferenceHeight};
  Rect window_{0, 0, kReferenceWidth, kReferenceHeight};
};

}  // namespace Quillmark::Platform
