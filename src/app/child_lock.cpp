#include "app/child_lock.hpp"

#include <algorithm>
#include <cmath>

#include "platform/host.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

void ChildLock::OnCreate() {
  if (SettingsStore* store = GetHost().settings()) locked_ = store->GetInt(kSettingsKey, 0) == 1;
}

void ChildLock::OnSceneStart() { Show(); }

void ChildLock::OnFrame() {
  const double now = GetHost().clock().time;
  if (locked_ && GetHost().input().CloseRequested()) hintUntil_ = now + kHintSeconds;
  if (holding_) {
    const double held = now - holdStart_;
    if (held >= kHoldSeconds) {
      holding_ = false;
      Fill(kRingDots);
      if (AppServices* app = GetHost().app()) app->Quit();
    } else {
      // A hair over, so a dot due exactly now is not lost to the division's rounding.
      Fill(std::min(kRingDots - 1, static_cast<int>(std::floor(held / kHoldSeconds * kRingDots + 1e-9))));
    }
  }
  Show();
}

double ChildLock::NextFrameWanted() const {
  double due = kNeverDue;
  if (holding_) due = holdStart_ + std::min(kHoldSeconds, kHoldSeconds * (dotsFilled_ + 1) / kRingDots);
  if (hintShown_) due = std::min(due, hintUntil_);
  return due;
}

void ChildLock::Toggle() {
  locked_ = !locked_;
  if (!locked_) {
    holding_ = false;
    hintUntil_ = -1;
    Fill(0);
  }
  // At once, like the privacy switch: a grown-up who flips it and switches the tablet off finds it kept.
  if (SettingsStore* store = GetHost().settings()) store->SetInt(kSettingsKey, locked_ ? 1 : 0);
  Show();
}

void ChildLock::LockThisRun() {
  locked_ = true;
  Show();
}

void ChildLock::BackDown() {
  if (!locked_ || holding_) return;
  holding_ = true;
  holdStart_ = GetHost().clock().time;
  Fill(0);
}

void ChildLock::BackUp() {
  holding_ = false;
  Fill(0);
}

void ChildLock::Show() {
  hintShown_ = locked_ && GetHost().clock().time < hintUntil_;
  if (Object* b = badge.get()) b->SetShown(locked_);
  if (Object* h = hint.get()) h->SetShown(hintShown_);
  if (Image* image = switchImage.get()) image->sprite = locked_ ? spSwitchOn : spSwitchOff;
}

void ChildLock::Fill(int dots) {
  dotsFilled_ = dots;
  Object* r = ring.get();
  if (!r) return;
  // A sprite swap, not showing and hiding: a dot shown for the first time would cost a frame of its own.
  for (size_t i = 0; i < r->ChildCount(); ++i)
    if (Object* dot = r->Child(i))
      if (Image* image = dot->GetComponent<Image>())
        image->sprite = static_cast<int>(i) < dots ? spDot : spDotEmpty;
}

}  // namespace Quillmark::Tunelet
