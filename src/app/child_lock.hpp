// The child lock: an optional guard on the ways out of the app, for a toy a small child holds alone. Off (the
// default), the back key and the window's close button quit at once. On, the back key (Escape) quits only when
// held for kHoldSeconds, while a ring of dots fills around a lock badge in the top-right corner; let go sooner and
// nothing happens and the ring empties. The window's close button cannot be held (the window system sends one
// request, with no press or release to time), so with the lock on it quits nothing: the badge shows, for
// kHintSeconds, how to leave instead. A modal layer (the full-screen ad, a dialog) keeps the back key as always:
// it closes the layer, and a layer that comes up during a hold lifts the key, which empties the ring.
//
// The lock is kept in the settings under kSettingsKey (1 on, 0 off), flipped by the switch in the grown-ups'
// corner and stored at once; a run may also be locked from the command line without storing anything.
#pragma once

#include <string>

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet {

class ChildLock : public Platform::Component {
 public:
  static constexpr const char* kSettingsKey = "childLock";
  static constexpr double kHoldSeconds = 2;
  static constexpr double kHintSeconds = 2;
  static constexpr int kRingDots = 20;
  static constexpr const char* kHint = "Hold Esc to leave";

  Platform::ObjectRef badge;                   // the corner badge: shown while the lock is on
  Platform::ObjectRef ring;                    // its dots, kRingDots children, clockwise from the top
  Platform::SpriteRef spDot, spDotEmpty;       // a dot of the time held, and one still to fill
  Platform::ObjectRef hint;                    // the words under it after a close request
  Platform::Ref<Platform::Image> switchImage;  // the grown-ups' switch, showing the lock as it is
  Platform::SpriteRef spSwitchOn, spSwitchOff;

  void OnCreate() override;  // the stored setting
  void OnSceneStart() override;
  void OnFrame() override;
  // A hold being timed: when the next dot fills. The hint up: when it goes. Otherwise nothing.
  double NextFrameWanted() const override;

  bool locked() const { return locked_; }
  // A hold of the back key is being timed.
  bool holding() const { return holding_; }
  // The ring's dots filled now: how much of the hold has passed, in kRingDots steps.
  int dotsFilled() const { return dotsFilled_; }
  bool hintShown() const { return hintShown_; }

  // The grown-ups' switch: the lock on or off, stored at once.
  void Toggle();
  // Locks this run, whatever the setting says; the setting is left as it is.
  void LockThisRun();

  // The back key's binding (through the input phase): a hold starts, or ends.
  void BackDown();
  void BackUp();

 private:
  void Show();
  void Fill(int dots);

  bool locked_ = false;
  bool holding_ = false;
  double holdStart_ = 0;
  int dotsFilled_ = 0;
  double hintUntil_ = -1;
  bool hintShown_ = false;
};

}  // namespace Quillmark::Tunelet
