/*
 * Moves between a working device and silent rendering of the same mix. AfterFrame drives this: it
 * checks an open device for loss and, while missing, either retries it or lets silent_ consume the
 * mix up to the frame's end. GoMissing is the shared way into that state, also taken when Wake
 * cannot reopen. open_ is kept apart from state_ because a sink resting by Close has a closed
 * device yet is not missing.
 */
#include "platform/audio/device_sink.hpp"

#include <cstdio>
#include <utility>

namespace Quillmark::Platform {

DeviceSink::DeviceSink(std::string name, Mixer& mixer, std::unique_ptr<SoundDevice> device, AudioRest rest,
                       Report report, Start start)
    : name_(std::move(name)), device_(std::move(device)), report_(std::move(report)), silent_(mixer) {
  if (!report_) report_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  rest_ = rest == AudioRest::Auto || !device_->CanRest(rest) ? device_->BestRest() : rest;
  if (!device_->CanRest(rest_)) rest_ = AudioRest::Close;
  if (start == Start::Opened) {
    open_ = true;
    state_ = State::Playing;
    return;
  }
  // state_ is still Missing from its initialiser, so AfterFrame takes over the retries.
  if (start == Start::Missing) return;
  std::string error;
  if (TryOpen(&error))
    state_ = State::Playing;
  else
    report_("tunelet: no sound (" + error + "); playing silently, trying again at the next note");
}

DeviceSink::~DeviceSink() {
  if (open_) device_->Close();
}

bool DeviceSink::TryOpen(std::string* error) {
  open_ = device_->Open(error);
  return open_;
}

void DeviceSink::GoMissing(const std::string& line) {
  if (open_) device_->Close();
  open_ = false;
  state_ = State::Missing;
  // Counts the loss as a try: lost at now = 12.0, the first reopening waits for a sounding frame
  // at 13.0 or later.
  lastTry_ = lastNow_;
  // What the device played is not played again here; from now on the mix is rendered at the clock's pace.
  silent_.SkipTo(lastTime_);
  report_(line);
}

void DeviceSink::AfterFrame(const FrameSound& frame) {
  // Without this, a first frame at now = 100 would measure its wait from 0 and retry at once.
  if (!timed_) {
    timed_ = true;
    lastTry_ = frame.now;
  }
  lastNow_ = frame.now;
  lastTime_ = frame.until;
  if (state_ != State::Missing) {
    std::string why;
    if (open_ && device_->Lost(&why)) {
      GoMissing("tunelet: the sound went away" + (why.empty() ? std::string() : " (" + why + ")") +
                "; playing silently, trying again at the next note");
    }
    return;
  }
  // Tried before this frame's mix is rendered here, so a note that brings the sound back is heard from its start.
  if (frame.sounding && frame.now - lastTry_ >= kRetrySeconds) {
    lastTry_ = frame.now;
    std::string error;
    if (TryOpen(&error)) {
      state_ = State::Playing;
      silent_.SkipTo(frame.until);
      report_("tunelet: sound is back");
      return;
    }
  }
  silent_.RenderUpTo(frame.until);
}

void DeviceSink::Rest() {
  if (state_ != State::Playing) return;
  state_ = State::Resting;
  switch (rest_) {
    case AudioRest::Close:
      device_->Close();
      // Keeps AfterFrame from asking a closed device whether it was lost, and the destructor from
      // closing it twice.
      open_ = false;
      break;
    case AudioRest::Quiet:
    case AudioRest::Pause: device_->SetResting(rest_, true); break;
    case AudioRest::Auto:
    case AudioRest::Keep: break;
  }
}

void DeviceSink::Wake() {
  if (state_ != State::Resting) return;
  state_ = State::Playing;
  switch (rest_) {
    case AudioRest::Close: {
      std::string error;
      // A failed TryOpen has cleared open_, so GoMissing does not close the device again.
      if (!TryOpen(&error))
        GoMissing("tunelet: the sound cannot be opened again (" + error +
                  "); playing silently, trying again at the next note");
      break;
    }
    case AudioRest::Quiet:
    case AudioRest::Pause: device_->SetResting(rest_, false); break;
    case AudioRest::Auto:
    case AudioRest::Keep: break;
  }
}

}  // namespace Quillmark::Platform
