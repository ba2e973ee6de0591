/*
 * Slides the panel by setting the animator's two flags and moves the advertising banner the
 * opposite way: sliding in hides it, sliding out asks for it. Exit goes through SlideOut, so the
 * button and a direct call end alike.
 */
#include "ui/panel_info.hpp"

#include "ads/ad_manager.hpp"
#include "app/platform_helper.hpp"
#include "audio/audio_effects.hpp"
#include "ui/panel_privacy.hpp"

namespace Quillmark::Tunelet::UI {

void PanelInfo::SlideIn() {
  Platform::Animator* slide = animator.get();
  if (!slide) return;
  slide->speed = kSlideInSpeed;
  // Both flags are written on each slide, so the one left by the previous slide is never still set
  // beside the new one.
  slide->SetFlag("SlideIn", true);
  slide->SetFlag("SlideOut", false);
  Platform::Text* title = textTitle.get();
  if (!title) return;
  title->text = "Version " + PlatformHelper::getVersion();
  AdManager::HideBannerAd();
}

void PanelInfo::SlideOut() {
  Platform::Animator* slide = animator.get();
  if (!slide) return;
  slide->speed = kSlideOutSpeed;
  slide->SetFlag("SlideIn", false);
  slide->SetFlag("SlideOut", true);
  AdManager::ShowBannerAd();
}

void PanelInfo::Exit() {
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlayIconClick();
  SlideOut();
}

void PanelInfo::ShowPrivacy() {
  if (PanelPrivacy* privacy = panelPrivacy.get()) privacy->Open();
}

}  // namespace Quillmark::Tunelet::UI
