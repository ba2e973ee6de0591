#include "app/app_controller.hpp"

#include "audio/audio_effects.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet {

void AppController::OnSceneStart() {
  if (auto* app = GetHost().app()) app->KeepScreenAwake();
}

void AppController::OnFrame() {
  if (!GetHost().input().BackKeyDown()) return;
  if (auto* app = GetHost().app()) app->Quit();
}

void AppController::PlayIconClick() {
  if (Audio::AudioEffects* fx = audioEffects.get()) fx->PlayIconClick();
}

}  // namespace Quillmark::Tunelet
