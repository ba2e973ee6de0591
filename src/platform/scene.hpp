// The scene: objects, their components, lifecycle steps, queued destruction and continuations.
//
// Ownership: the Scene owns every Object (slot table of unique_ptr); an Object owns its Components. Everything
// else holds an ObjectRef or a Ref<T> (see handle.hpp), which reads as empty once its target is destroyed.
//
// Lifecycle of a component:
// - creation step (OnCreate): right after it is created; for objects built by a scene builder or a template, after
//   the whole build has finished, so the step sees the fields the builder set.
// - scene-start step (OnSceneStart): once, at the start of the first frame in which its object is shown in
//   hierarchy.
// - frame step (OnFrame): every frame while its object is shown in hierarchy, after its scene-start step.
// - OnDestroyed: when its object is destroyed (end of frame), before the object is freed.
// The order of the steps inside one frame is the frame table in host.hpp.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/handle.hpp"
#include "platform/task.hpp"

namespace Quillmark::Platform {

class Host;
class Object;
class Scene;

// Due times on the frame clock (seconds): the coming frame, or no time at all.
inline constexpr double kDueNow = -std::numeric_limits<double>::infinity();
inline constexpr double kNeverDue = std::numeric_limits<double>::infinity();

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void OnCreate() {}
  virtual void OnSceneStart() {}
  virtual void OnFrame() {}
  virtual void OnDestroyed() {}
  // When this component next needs a frame for work of its own, on the frame clock: kDueNow for the coming
  // frame, kNeverDue when its per-frame step only reacts to input, to other components or to its continuations.
  // The frame driver rests while nothing in the scene is due, so a per-frame step that does time-based work must
  // say so here; a countdown says when it runs out.
  virtual double NextFrameWanted() const { return kNeverDue; }

  Object& GetObject() const { return *object_; }
  Scene& GetScene() const;
  Host& GetHost() const;

  // Runs the task's first step at once; later steps run in the continuation phase while this object stays shown in
  // hierarchy.
  // A task started on a hidden object is dropped without running, as a hidden object runs nothing.
  void StartContinuation(Task task);
  // Ends this component's own waiting tasks (its object's other components keep theirs). A task that calls it
  // finishes its current step first.
  void StopContinuations();
  // This component's own continuations still waiting.
  size_t ContinuationsWaiting() const;

  bool started() const { return started_; }

 private:
  friend class Object;
  friend class Scene;
  Object* object_ = nullptr;
  bool created_ = false;
  bool started_ = false;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  ObjectId id() const { return id_; }
  Scene& scene() const { return *scene_; }

  Object* parent() const { return ResolveObject(parent_); }
  size_t ChildCount() const { return children_.size(); }
  Object* Child(size_t i) const { return ResolveObject(children_[i]); }
  // Moves this object to the end of `parent`'s children (nullptr: a root object).
  void SetParent(Object* parent);

  bool shown() const { return shown_; }
  bool ShownInHierarchy() const;
  // Hiding stops the continuations of every component in this subtree (see task.hpp).
  void SetShown(bool shown);

  // A descendant by path relative to this object, e.g. "keys/noteC1".
  Object* FindChild(std::string_view path) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  // On this object or the first match below it, depth first in child order (hidden objects included).
  template <class T>
  T* GetComponentInSubtree() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Placement rect;
  // This object's rectangle in layout pixels, resolved through its parents against the reference size.
  Rect WorldRect() const;

  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class Scene;
  Object(Scene& scene, ObjectId id, std::string name) : scene_(&scene), id_(id), name_(std::move(name)) {}
  Component& Adopt(std::unique_ptr<Component> component);

  Scene* scene_;
  ObjectId id_;
  std::string name_;
  ObjectId parent_;
  std::vector<ObjectId> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool shown_ = true;
  bool pendingDestroy_ = false;
  bool survivesLoad_ = false;
};

// A recipe for an object: what a voice or a pop-up is made from. Held by reference (shared_ptr) or registered in
// the resource store under a path.
class Template {
 public:
  using Build = std::function<void(Object&)>;
  Template(std::string name, Build build) : name_(std::move(name)), build_(std::move(build)) {}
  const std::string& name() const { return name_; }
  // Creates the object under `parent` (last child), builds it, then runs the creation steps of its components.
  Object& CreateFrom(Scene& scene, Object* parent) const;

 private:
  std::string name_;
  Build build_;
};
using TemplateRef = std::shared_ptr<const Template>;

// Runs continuations in start order; see task.hpp for the promises.
class Scheduler {
 public:
  explicit Scheduler(Scene& scene) : scene_(scene) {}
  ~Scheduler();
  void Start(Task task, Component& owner);
  void ResumeDue();                     // the continuation phase of a frame
  void CancelOwnedBy(const Object& o);  // hide or destroy
  void CancelStartedBy(const Component& c);
  size_t Count() const;
  size_t CountStartedBy(const Component& c) const;
  // The earliest frame-clock time at which a waiting task may resume (kDueNow: the coming frame), or kNeverDue.
  double NextWake() const;
  void Clear();  // destroys every task; only outside the continuation phase
  Scene& scene() const { return scene_; }

 private:
  struct Entry {
    Task::Handle handle;
    ObjectId owner;
    const Component* starter = nullptr;  // compared only, never followed: the owner's end cancels it first
    bool running = false;
    bool cancelled = false;
  };
  void Finish(Entry& e);
  template <class Match>
  void CancelIf(const Match& match);
  Scene& scene_;
  std::vector<Entry> entries_;
  std::vector<Entry> started_;      // started while resuming: joins entries_ after the phase
  std::vector<Entry*> firstSteps_;  // tasks whose first step is running now, innermost last
  bool resuming_ = false;
};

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

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T&>(Adopt(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* Object::GetComponentInSubtree() const {
  if (auto* t = GetComponent<T>()) return t;
  for (size_t i = 0; i < children_.size(); ++i)
    if (Object* child = Child(i))
      if (auto* t = child->GetComponentInSubtree<T>()) return t;
  return nullptr;
}

}  // namespace Quillmark::Platform
