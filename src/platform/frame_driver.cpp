#include "platform/frame_driver.hpp"

#include <algorithm>
#include <utility>

namespace Quillmark::Platform {

FrameDriver::FrameDriver(Host& host, Backend& backend, DriverOptions options)
    : host_(host), backend_(backend), options_(options) {
  quietSince_ = lastFrameAt_ = backend_.Now();
}

bool FrameDriver::Over() const {
  const AppServices* app = host_.app();
  return backend_.Closed() || (app && app->quitRequested());
}

void FrameDriver::Run() {
  while (Turn()) {
  }
}

void FrameDriver::Finish() {
  if (framesRun_ == 0) return;
  InputEvent lift;
  lift.kind = InputEvent::Kind::LiftAll;
  lift.time = backend_.Now();
  host_.QueueEvent(std::move(lift));
  ++framesRun_;
  host_.RunFrame(host_.clock().time, 0);
}

double FrameDriver::FrameDeadline() const {
  if (framesRun_ == 0) return lastFrameAt_;
  if (options_.fixedStep > 0) return lastFrameAt_ + options_.fixedStep;
  const double due = host_.NextDueTime();
  const double sceneNow = host_.clock().time;
  if (due == kNeverDue) return Backend::kNoDeadline;
  // Work due later than the next paced frame is slept towards; nothing runs faster than the pace.
  return lastFrameAt_ + std::max(options_.frameInterval, due - sceneNow);
}

bool FrameDriver::Turn() {
  if (Over()) return false;
  const double frameAt = FrameDeadline();
  double deadline = frameAt;
  const bool silent = host_.mixer().PlayingCount() == 0;
  const bool mayRest = options_.fixedStep == 0 && !audioResting_ && silent;
  if (mayRest) deadline = std::min(deadline, quietSince_ + options_.quietBeforeAudioRest);
  lastDeadline_ = deadline;
  backend_.WaitEvents(deadline, host_);
  // Events that came with a close still get their frame: what they pressed is delivered, then lifted.
  const double now = backend_.Now();
  if (host_.HasQueuedEvents()) quietSince_ = now;
  if (host_.HasQueuedEvents() || now >= frameAt) {
    RunFrame(now, frameAt);
  } else {
    if (mayRest && now >= quietSince_ + options_.quietBeforeAudioRest) {
      backend_.sound().Rest();
      audioResting_ = true;
    }
    if (backend_.WantsPresent()) backend_.Present(host_);
  }
  return !Over();
}

void FrameDriver::RunFrame(double now, double deadline) {
  double time = 0, sinceLast = 0;
  if (options_.fixedStep > 0) {
    // Frame k at exactly k steps: no sum of rounded steps, so runs agree to the bit.
    time = static_cast<double>(host_.clock().frame + 1) * options_.fixedStep;
    sinceLast = options_.fixedStep;
  } else if (framesRun_ > 0) {
    const double planned = deadline - lastFrameAt_;
    sinceLast = std::clamp(now - lastFrameAt_, 0.0, std::max(options_.maxFrameStep, planned));
    time = host_.clock().time + sinceLast;
  }
  lastFrameAt_ = now;
  ++framesRun_;
  host_.RunFrame(time, sinceLast);
  AudioSink& sound = backend_.sound();
  // A fixed step's frame k sounds from k steps to k + 1; a measured frame's sound runs up to its own time.
  const double until =
      options_.fixedStep > 0 ? static_cast<double>(host_.clock().frame + 1) * options_.fixedStep : time;
  sound.AfterFrame({until, now, host_.mixer().PlayingCount() > 0});
  host_.mixer().Collect();
  if (host_.mixer().PlayingCount() > 0) {
    quietSince_ = now;
    // Only now, with the frame's sound queued: a device woken earlier would ask for a block before it is there.
    if (audioResting_) {
      sound.Wake();
      audioResting_ = false;
    }
  }
  backend_.Present(host_);
}

void RunToEnd(Host& host, Backend& backend, DriverOptions options) {
  backend.Attach(host);
  FrameDriver driver(host, backend, options);
  driver.Run();
  driver.Finish();
  backend.Detach();
}

}  // namespace Quillmark::Platform
