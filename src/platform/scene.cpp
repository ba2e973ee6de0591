/*
 * Holds a scene's objects in reusable slots and hands out ids made of scene, slot index and
 * generation, so a handle to something gone resolves to null instead of to its successor.
 * Components pass through creation, scene-start and frame steps; each phase tolerates callbacks
 * that add objects or queue destruction. Parents, children, roots and queues refer to objects by
 * id, and the slots alone own them. Destroy only marks and queues; RunDestruction and Load do the
 * freeing, through DestroyNow.
 */
#include "platform/scene.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "platform/host.hpp"

namespace Quillmark::Platform {

namespace {
// The live scenes, so a handle can tell a live scene from one that is gone. A scene id is a slot and that slot's
// generation, so an id never comes back to mean another scene. Constant-initialised: the table is there before
// the program's first line and needs no allocation; scenes only take and give back slots.
constexpr uint32_t kSceneSlotBits = 6;
constexpr uint32_t kSceneSlots = 1u << kSceneSlotBits;
struct SceneSlot {
  Scene* scene = nullptr;
  uint32_t generation = 0;
};
constinit std::array<SceneSlot, kSceneSlots> sceneTable{};

uint32_t SlotOf(uint32_t sceneId) { return sceneId & (kSceneSlots - 1); }
}  // namespace

// The slot bits only pick a table entry; comparing the full id then rejects a handle whose scene
// is gone and whose slot a newer scene has taken.
Object* ResolveObject(ObjectId id) {
  const SceneSlot& slot = sceneTable[SlotOf(id.scene)];
  if (id.scene == 0 || !slot.scene || slot.scene->sceneId() != id.scene) return nullptr;
  return slot.scene->Resolve(id);
}

ObjectId IdOf(const Object* object) { return object ? object->id() : ObjectId{}; }

Scene::Scene(Host& host) : host_(&host), scheduler_(*this) {
  uint32_t free = 0;
  while (free < kSceneSlots && sceneTable[free].scene) ++free;
  if (free == kSceneSlots) {
    std::fprintf(stderr, "tunelet: more than %u scenes alive at once\n", kSceneSlots);
    std::abort();
  }
  SceneSlot& slot = sceneTable[free];
  // Generation 0 never starts an id, so the empty handle (scene 0) matches no scene.
  if (++slot.generation >= (1u << (32 - kSceneSlotBits))) slot.generation = 1;
  slot.scene = this;
  // Slot 3 in its generation 2 gives 2 * 64 + 3 = 131, and SlotOf(131) masks that back to 3.
  sceneId_ = (slot.generation << kSceneSlotBits) | free;
}

Scene::~Scene() {
  // Tasks go first: their frames may hold references into objects.
  scheduler_.Clear();
  for (auto& slot : slots_)
    if (slot.object)
      for (auto& c : slot.object->components_) c->OnDestroyed();
  // The table entry is cleared only after every OnDestroyed has run, so handles still resolve
  // inside those callbacks; while the objects themselves are being freed they give null. The
  // generation stays behind for the next scene in this slot.
  sceneTable[SlotOf(sceneId_)].scene = nullptr;
  slots_.clear();
}

Object* Scene::Resolve(ObjectId id) const {
  if (id.scene != sceneId_ || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  // An object made in slot 5 at generation 1 leaves the slot at generation 2 when destroyed, so
  // its old handle no longer matches, even once the slot is filled again.
  return s.generation == id.generation ? s.object.get() : nullptr;
}

Object& Scene::CreateObject(std::string name, Object* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.object.reset(new Object(*this, ObjectId{sceneId_, index, slot.generation}, std::move(name)));
  Object& o = *slot.object;
  if (parent) {
    o.parent_ = parent->id();
    parent->children_.push_back(o.id());
  } else {
    roots_.push_back(o.id());
  }
  return o;
}

void Scene::Register(Component& c) {
  startsPending_ = true;
  creationQueue_.push_back(&c);
  // Outside a build the creation step runs before Register returns; inside one it waits until the
  // outermost Load has finished building.
  if (buildDepth_ == 0) RunCreationSteps();
}

void Scene::RunCreationSteps() {
  if (buildDepth_ != 0) return;
  // An OnCreate may add components of its own; they join the queue and are run here too.
  for (size_t i = 0; i < creationQueue_.size(); ++i) {
    // Indexed, since OnCreate can grow the queue and move its storage. Setting created_ before the
    // call matters: a component added inside OnCreate re-enters this function through Register,
    // and the nested pass must skip those already begun. That pass empties the queue, which also
    // ends the outer loop.
    Component* c = creationQueue_[i];
    if (c->created_) continue;
    c->created_ = true;
    c->OnCreate();
  }
  creationQueue_.clear();
}

void Scene::Destroy(Object* object, double delaySeconds) {
  if (!object || object->pendingDestroy_) return;
  // A delayed object is not marked as pending, so it can be queued again or destroyed sooner;
  // RunDestruction resolves the id when its time comes and ignores it if the object is gone or
  // already queued.
  if (delaySeconds > 0) {
    delayed_.push_back({object->id(), host_->clock().time + delaySeconds});
    return;
  }
  object->pendingDestroy_ = true;
  destroyQueue_.push_back(object->id());
}

void Scene::KeepAcrossLoads(Object* object) {
  if (!object) return;
  if (object->parent()) object->SetParent(nullptr);  // only a root can outlive its scene
  // Load reads this flag on roots only; descendants stay because their root does.
  object->survivesLoad_ = true;
}

void Scene::DestroyNow(Object* object) {
  if (!object) return;
  // Children first, so every OnDestroyed still sees its parent.
  while (object->ChildCount() > 0) {
    Object* c = object->Child(object->ChildCount() - 1);
    // A child id that no longer resolves is dropped here, otherwise the loop would never get past
    // it.
    if (!c) {
      object->children_.pop_back();
      continue;
    }
    DestroyNow(c);
  }
  scheduler_.CancelOwnedBy(*object);
  for (auto& c : object->components_) c->OnDestroyed();
  if (Object* p = object->parent()) {
    std::erase(p->children_, object->id());
  } else {
    std::erase(roots_, object->id());
  }
  std::erase(creationQueue_, nullptr);
  // The queue holds raw pointers, so components whose creation step is still due must leave it
  // before the object that owns them is freed.
  for (auto& c : object->components_) std::erase(creationQueue_, c.get());
  const ObjectId id = object->id();
  Slot& slot = slots_[id.index];
  slot.object.reset();
  ++slot.generation;
  freeSlots_.push_back(id.index);
}

void Scene::RunDestruction() {
  const double now = host_->clock().time;
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (now >= it->at) {
      if (Object* o = Resolve(it->id); o && !o->pendingDestroy_) {
        o->pendingDestroy_ = true;
        destroyQueue_.push_back(o->id());
      }
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  // A destruction may queue more (OnDestroyed of a component); run until the queue is empty.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) DestroyNow(Resolve(destroyQueue_[i]));
  destroyQueue_.clear();
}

void Scene::Load(const std::function<void(Scene&)>& build) {
  // Iterates over a copy, as DestroyNow erases from roots_.
  for (ObjectId id : std::vector<ObjectId>(roots_))
    if (Object* o = Resolve(id); o && !o->survivesLoad_) DestroyNow(o);
  ++buildDepth_;
  build(*this);
  --buildDepth_;
  RunCreationSteps();
}

// Depth first with an explicit stack: roots and children are pushed in reverse so that the first
// is popped first. Children are read after the visit, so ones added to the visited object are
// included. The stack holds plain pointers, so a visitor must not free objects at once.
void Scene::ForEachObject(const std::function<void(Object&, int)>& visit) const {
  struct Item {
    Object* o;
    int depth;
  };
  std::vector<Item> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
    if (Object* o = Resolve(*it)) stack.push_back({o, 0});
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    visit(*item.o, item.depth);
    for (size_t i = item.o->ChildCount(); i-- > 0;)
      if (Object* c = item.o->Child(i)) stack.push_back({c, item.depth + 1});
  }
}

std::vector<Object*> Scene::Roots() const {
  std::vector<Object*> out;
  for (ObjectId id : roots_)
    if (Object* o = Resolve(id)) out.push_back(o);
  return out;
}

size_t Scene::ObjectCount() const { return slots_.size() - freeSlots_.size(); }

Object* Scene::Find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    const size_t slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    // "ui/keys/noteC1" looks for "keys/noteC1" under each root named "ui" in turn, so a root
    // without the rest of the path does not hide a later one of the same name.
    for (ObjectId id : roots_)
      if (Object* r = Resolve(id); r && r->name() == first)
        if (Object* hit = r->FindChild(nameOrPath.substr(slash + 1))) return hit;
    return nullptr;
  }
  Object* found = nullptr;
  ForEachObject([&](Object& o, int) {
    if (!found && o.name() == nameOrPath) found = &o;
  });
  return found;
}

std::string Scene::Path(const Object& o) const {
  std::string path = o.name();
  for (const Object* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

void Scene::RunSceneStartSteps() {
  // Cleared before the steps run, so a component registered during one sets it again and is picked
  // up by the next call.
  startsPending_ = false;
  frameList_.clear();
  ForEachObject([&](Object& o, int) {
    for (auto& c : o.components_)
      if (!c->started_) frameList_.emplace_back(o.id(), c.get());
  });
  // Works from a snapshot, since a start step may change the tree. The id is resolved before the
  // component pointer is touched, because that pointer is valid only while its object lives.
  for (auto& [id, c] : frameList_) {
    Object* o = Resolve(id);
    // An object already on its way out (a duplicate singleton, say) never starts.
    if (!o || !o->ShownInHierarchy() || o->pendingDestroy_ || c->started_) continue;
    c->started_ = true;
    c->OnSceneStart();
  }
}

double Scene::NextDueTime() const {
  // New components and queued destructions need a frame at once; otherwise the earliest of the
  // scheduler's wake, the delayed destructions and the wishes of started components on shown
  // objects wins.
  if (startsPending_ || !destroyQueue_.empty()) return kDueNow;
  double due = scheduler_.NextWake();
  for (const Delayed& d : delayed_) due = std::min(due, d.at);
  ForEachObject([&](Object& o, int) {
    if (due == kDueNow || !o.ShownInHierarchy()) return;
    for (const auto& c : o.components_)
      if (c->started_) due = std::min(due, c->NextFrameWanted());
  });
  return due;
}

void Scene::RunFrameSteps() {
  frameList_.clear();
  ForEachObject([&](Object& o, int) {
    for (auto& c : o.components_)
      if (c->started_) frameList_.emplace_back(o.id(), c.get());
  });
  for (auto& [id, c] : frameList_) {
    Object* o = Resolve(id);
    // Visibility is checked at the moment of the call, so an object hidden by an earlier step in
    // this pass is skipped. One merely queued for destruction still gets its frame step.
    if (!o || !o->ShownInHierarchy()) continue;
    c->OnFrame();
  }
}

}  // namespace Quillmark::Platform
