/*
 * Each await_suspend stores in the promise the earliest time and frame for resuming, so
 * promise.scheduler must be set before a task first waits.
 */
#include "platform/task.hpp"

#include "platform/host.hpp"

namespace Quillmark::Platform {

void WaitSeconds::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  const Clock& clock = p.scheduler->scene().host().clock();
  p.wakeTime = clock.time + seconds;
  // Keeps zero seconds from resuming in this frame.
  p.wakeFrame = clock.frame + 1;
}

void NextFrame::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  const Clock& clock = p.scheduler->scene().host().clock();
  p.wakeTime = clock.time;
  p.wakeFrame = clock.frame + 1;
}

}  // namespace Quillmark::Platform
