/*
 * Tracks one banner and one full-screen ad, bumping version_ on each state change; the full-screen
 * ad is ready kLoadSeconds after construction, after ads become wanted again, or after the last
 * one closed.
 */
#include "platform/house_ads.hpp"

namespace Quillmark::Platform {

HouseAdService::HouseAdService(bool enabled, std::function<double()> now)
    : enabled_(enabled), now_(std::move(now)), readyAt_(now_() + kLoadSeconds) {}

void HouseAdService::ShowBanner(BannerPosition position, BannerSize) {
  if (!enabled_ || !wanted_) return;
  // Asking again for the same position leaves version_ alone; another position moves the banner
  // and counts as a change.
  if (bannerShown_ && position_ == position) return;
  bannerShown_ = true;
  position_ = position;
  ++version_;
}

void HouseAdService::HideBanner() {
  if (!bannerShown_) return;
  bannerShown_ = false;
  ++version_;
}

bool HouseAdService::IsInterstitialReady() {
  return enabled_ && wanted_ && !interstitialShown_ && now_() >= readyAt_;
}

void HouseAdService::SetAdsWanted(bool wanted) {
  if (wanted == wanted_) return;
  wanted_ = wanted;
  ++version_;
  if (wanted)
    readyAt_ = now_() + kLoadSeconds;  // the next full-screen ad loads from now, as after one shown
  else
    HideBanner();
  // Called last, so the callback sees wanted_, readyAt_ and the banner already settled; an open
  // interstitial stays open.
  if (onWantedChanged) onWantedChanged();
}

void HouseAdService::ShowInterstitial() {
  if (!IsInterstitialReady()) return;
  interstitialShown_ = true;
  ++version_;
  if (modals_) modals_->Open(*this);
}

void HouseAdService::PointerDown(const InputEvent& e) {
  if (closeButtonHit && closeButtonHit(e)) CloseInterstitial();
}

void HouseAdService::CloseInterstitial() {
  // The flag is cleared before the modal layer closes, so a nested call returns here.
  if (!interstitialShown_) return;
  interstitialShown_ = false;
  ++version_;
  readyAt_ = now_() + kLoadSeconds;
  if (modals_) modals_->Close(*this);
}

}  // namespace Quillmark::Platform
