// The scheduler: the waiting continuations of one scene and the phase of a frame that resumes them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/handle.hpp"
#include "platform/task.hpp"

namespace Quillmark::Platform {

class Component;
class Object;
class Scene;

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

}  // namespace Quillmark::Platform
