#include "platform/scheduler.hpp"

#include <algorithm>

#include "platform/host.hpp"

namespace Quillmark::Platform {

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
  for (auto* list : {&entries_, &started_}) {
    for (auto& e : *list)
      if (e.handle && !e.running) e.handle.destroy();
    list->clear();
  }
}

void Scheduler::Start(Task task, Component& owner) {
  Entry e{task.Release(), owner.GetObject().id(), &owner};
  auto& promise = e.handle.promise();
  promise.scheduler = this;
  e.running = true;
  // Listed while its first step runs, so a stop from inside that step finds it too.
  firstSteps_.push_back(&e);
  e.handle.resume();  // the first step runs inside the call that starts the task
  firstSteps_.pop_back();
  e.running = false;
  if (e.handle.done() || e.cancelled) {
    e.handle.destroy();
    return;
  }
  // A task hidden by its own first step never gets queued.
  Object* o = ResolveObject(e.owner);
  if (!o || !o->ShownInHierarchy()) {
    e.handle.destroy();
    return;
  }
  (resuming_ ? started_ : entries_).push_back(e);
}

void Scheduler::Finish(Entry& e) {
  if (e.handle) e.handle.destroy();
  e.handle = {};
}

void Scheduler::ResumeDue() {
  const Clock& clock = scene_.host().clock();
  resuming_ = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.handle) continue;
    auto& p = e.handle.promise();
    if (clock.frame < p.wakeFrame || clock.time < p.wakeTime) continue;
    e.running = true;
    e.handle.resume();
    Entry& after = entries_[i];  // entries_ is not resized while resuming (new tasks go to started_)
    after.running = false;
    if (after.handle.done() || after.cancelled) Finish(after);
  }
  resuming_ = false;
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
  for (auto& e : started_)
    if (e.handle) entries_.push_back(e);
  started_.clear();
}

template <class Match>
void Scheduler::CancelIf(const Match& match) {
  for (Entry* e : firstSteps_)
    if (match(*e)) e->cancelled = true;  // running: destroyed when its first step returns
  for (auto* list : {&entries_, &started_})
    for (auto& e : *list) {
      if (!e.handle || !match(e)) continue;
      if (e.running) {
        e.cancelled = true;  // destroyed as soon as its current step returns
      } else {
        Finish(e);
      }
    }
  if (!resuming_) std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void Scheduler::CancelOwnedBy(const Object& o) {
  CancelIf([&](const Entry& e) { return e.owner == o.id(); });
}

void Scheduler::CancelStartedBy(const Component& c) {
  CancelIf([&](const Entry& e) { return e.starter == &c; });
}

size_t Scheduler::CountStartedBy(const Component& c) const {
  size_t n = 0;
  for (auto* list : {&entries_, &started_})
    for (auto& e : *list) n += e.handle && !e.cancelled && e.starter == &c;
  return n;
}

double Scheduler::NextWake() const {
  double next = kNeverDue;
  for (auto* list : {&entries_, &started_})
    for (auto& e : *list)
      if (e.handle && !e.cancelled) next = std::min(next, e.handle.promise().wakeTime);
  return next;
}

size_t Scheduler::Count() const {
  size_t n = 0;
  for (auto* list : {&entries_, &started_})
    for (auto& e : *list) n += e.handle && !e.cancelled;
  return n;
}

}  // namespace Quillmark::Platform
