/*
 * Reads the input once a frame and turns it into a quit, with nothing remembered between frames.
 */
#include "app/app_controller.hpp"

#include "app/child_lock.hpp"
#include "audio/audio_effects.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet {

void AppController::OnSceneStart() {
  if (auto* app = GetHost().app()) app->KeepScreenAwake();
}

void AppController::OnFrame() {
  const Platform::Input& input = GetHost().input();
  if (!input.BackKeyDown() && !input.CloseRequested()) return;
  // A missing lock counts as unlocked; a locked one ends the frame here, before the quit.
  if (const ChildLock* lock = childLock.get(); lock && lock->locked()) return;
  if (auto* app = GetHost().app()) app->Quit();
}

void AppController::PlayIconClick() {
  if (Audio::AudioEffects* fx = audioEffects.get()) fx->PlayIconClick();
}

}  // namespace Quillmark::Tunelet
