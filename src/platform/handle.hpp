// Handles: the only way a component refers to another object or component.
// A handle is a scene id, a slot index and a generation. When its target is destroyed the slot's generation moves
// on, so every handle taken earlier reads as empty from then on: a stale reference can never be followed.
#pragma once

#include <cstdint>

namespace Quillmark::Platform {

class Object;

struct ObjectId {
  uint32_t scene = 0;  // 0: no scene, the empty handle
  uint32_t index = 0;
  uint32_t generation = 0;  // slots start at generation 1, so a zero generation never matches
  bool operator==(const ObjectId&) const = default;
};

// Resolves an id to a live object, or nullptr when the object (or its whole scene) is gone.
Object* ResolveObject(ObjectId id);
ObjectId IdOf(const Object* object);

// A reference to a scene object that turns empty when the object is destroyed.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const Object* object) : id_(IdOf(object)) {}   // NOLINT: implicit, as a field assignment reads best
  ObjectRef(const Object& object) : id_(IdOf(&object)) {}  // NOLINT

  Object* get() const { return ResolveObject(id_); }
  Object* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  bool operator==(const ObjectRef& other) const { return id_ == other.id_; }

 private:
  ObjectId id_;
};

// A typed reference to a component. Components live and die with their object, so the object's handle decides
// whether the cached pointer may be followed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* component) : object_(component ? &component->GetObject() : nullptr), ptr_(component) {}  // NOLINT
  Ref(T& component) : Ref(&component) {}                                                          // NOLINT

  T* get() const { return object_.get() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectRef object() const { return object_; }

 private:
  ObjectRef object_;
  T* ptr_ = nullptr;
};

}  // namespace Quillmark::Platform
