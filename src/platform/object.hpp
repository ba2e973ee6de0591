// Objects and their components: what a scene is made of, and the steps a component is run through.
//
// Ownership: the Scene (scene.hpp) owns every Object; an Object owns its Components. Everything else holds an
// ObjectRef or a Ref<T> (see handle.hpp), which reads as empty once its target is destroyed.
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
