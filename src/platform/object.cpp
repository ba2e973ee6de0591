/*
 * Ties components to their object, and objects into a tree whose links are ids held in the
 * parent's child list or the scene's root list. Visibility and placement are worked out by walking
 * up the parents at each call, so a change higher up needs no update below. Hiding an object also
 * cancels the waiting continuations of its subtree.
 */
#include "platform/object.hpp"

#include <vector>

#include "platform/scene.hpp"

namespace Quillmark::Platform {

Scene& Component::GetScene() const { return object_->scene(); }
Host& Component::GetHost() const { return object_->scene().host(); }

void Component::StartContinuation(Task task) {
  // `object_` is set by Adopt, so a task started before that is dropped, as is one started while
  // hidden.
  if (!task || !object_ || !object_->ShownInHierarchy()) return;
  GetScene().scheduler().Start(std::move(task), *this);
}

void Component::StopContinuations() {
  if (object_) GetScene().scheduler().CancelStartedBy(*this);
}

size_t Component::ContinuationsWaiting() const {
  return object_ ? GetScene().scheduler().CountStartedBy(*this) : 0;
}

Object::~Object() = default;

bool Object::ShownInHierarchy() const {
  for (const Object* o = this; o; o = o->parent())
    if (!o->shown_) return false;
  return true;
}

void Object::SetShown(bool shown) {
  if (shown_ == shown) return;
  // Read before `shown_` changes, since the walk starts at this object's own flag. Under a hidden
  // parent it is false, and there is nothing to cancel.
  const bool wasShown = ShownInHierarchy();
  shown_ = shown;
  if (shown) scene_->startsPending_ = true;
  if (wasShown && !shown) {
    // Everything below stops waiting; it would never be resumed while hidden anyway.
    std::vector<const Object*> stack{this};
    while (!stack.empty()) {
      const Object* o = stack.back();
      stack.pop_back();
      scene_->scheduler().CancelOwnedBy(*o);
      for (size_t i = 0; i < o->ChildCount(); ++i)
        if (Object* c = o->Child(i)) stack.push_back(c);
    }
  }
}

void Object::SetParent(Object* parent) {
  auto detach = [this](std::vector<ObjectId>& list) { std::erase(list, id_); };
  // The old parent must be looked up before `parent_` is overwritten. Setting the same parent
  // again moves the object to the end of its list.
  if (Object* old = this->parent()) {
    detach(old->children_);
  } else {
    detach(scene_->roots_);
  }
  if (parent) {
    parent_ = parent->id_;
    parent->children_.push_back(id_);
    survivesLoad_ = false;
  } else {
    parent_ = {};
    scene_->roots_.push_back(id_);
  }
}

// An empty path gives the object itself. For "a/b" the first child named "a" is taken, then its
// "b"; a second "a" is never tried.
Object* Object::FindChild(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (size_t i = 0; i < at->ChildCount() && !next; ++i)
      if (Object* c = at->Child(i); c && c->name() == part) next = c;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Object*>(at);
}

Component& Object::Adopt(std::unique_ptr<Component> component) {
  // Set before Register, so the component can already reach its object and scene there.
  component->object_ = this;
  Component& c = *component;
  components_.push_back(std::move(component));
  scene_->Register(c);
  return c;
}

Rect Object::WorldRect() const {
  const Object* p = parent();
  const Rect parentRect = p ? p->WorldRect() : scene().SurfaceRect();
  return rect.Resolve(parentRect);
}

}  // namespace Quillmark::Platform
