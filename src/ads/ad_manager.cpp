/*
 * Puts the app's banner and full-screen ads behind one manager that outlives scene loads, and
 * keeps the choice of ads on or off in the settings. The first manager created becomes the shared
 * instance, through which the ad service is reached. A banner follows five seconds after the scene
 * starts, unless ads are off or it has been held back by then.
 */
#include "ads/ad_manager.hpp"

#include "platform/host.hpp"

using Quillmark::Platform::AdService;
using Quillmark::Platform::BannerPosition;
using Quillmark::Platform::BannerSize;
using Quillmark::Platform::SettingsStore;

namespace {
// Null without a manager or an ad service, so callers check it before use.
AdService* Service() {
  AdManager* manager = AdManager::Instance();
  return manager ? manager->GetHost().ads() : nullptr;
}
}  // namespace

void AdManager::OnCreate() {
  if (!_instance) {
    _instance = this;
    // The kept choice; only "off" needs telling, since the service starts with ads wanted.
    if (SettingsStore* store = GetHost().settings()) showAds = store->GetInt(kSettingsKey, 1) == 1;
    if (AdService* ads = GetHost().ads(); ads && !showAds) ads->SetAdsWanted(false);
  } else if (&_instance->GetObject() != &GetObject()) {
    // Only a manager on another object goes; destroying its own object would take the first
    // manager with it.
    GetScene().Destroy(&GetObject());
  }
  GetScene().KeepAcrossLoads(&GetObject());
}

void AdManager::OnSceneStart() {
  if (!showBannerAdOnStartUp) return;
  StartContinuation(ShowBannerAdOnStartUp());
}

Quillmark::Platform::Task AdManager::ShowBannerAdOnStartUp() {
  co_await Quillmark::Platform::WaitSeconds{5.0};
  // Looked at after the wait, since either may have changed during the five seconds.
  if (showAds && !bannerHeldBack) ShowBannerAd();
}

void AdManager::ShowBannerAd() {
  bannerHeldBack = false;
  if (!showAds) return;
  AdManager* manager = Instance();
  AdService* ads = Service();
  if (!manager || !ads) return;
  const BannerPosition where =
      manager->adBannerPosition == AdBannerPosition::bottom ? BannerPosition::Bottom : BannerPosition::Top;
  ads->ShowBanner(where, BannerSize::AdaptiveFullWidth);
}

void AdManager::HideBannerAd() {
  // Set even when no banner is up yet, so hiding at 3 s also stops the one due at 5 s.
  bannerHeldBack = true;
  if (AdService* ads = Service()) ads->HideBanner();
}

void AdManager::ShowInterstertialAd() {
  AdService* ads = Service();
  if (!ads) return;
  if (ads->IsInterstitialReady()) ads->ShowInterstitial();
}

void AdManager::SetShowAds(bool on) {
  showAds = on;
  AdManager* manager = Instance();
  if (!manager) return;
  // At once, like the child lock: a grown-up who switches the ads off and the tablet with them finds it kept.
  if (SettingsStore* store = manager->GetHost().settings()) store->SetInt(kSettingsKey, on ? 1 : 0);
  if (AdService* ads = Service()) ads->SetAdsWanted(on);
}
