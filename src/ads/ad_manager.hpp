// The one way the app shows advertising: when a banner shows, where it sits, and whether an interstitial may show
// now. Every decision goes to the host's advertising service. The first manager registers itself and lives for
// the whole run; a later one removes its own object.
#pragma once

#include "platform/scene.hpp"

class AdManager : public Quillmark::Platform::Component {
 public:
  enum class AdBannerPosition { top = 0, bottom = 1 };

  // Where a grown-up's choice of the house ads is kept: 1 on (the default when nothing is kept), 0 off. A value
  // that is not 1 reads as off, as every kept switch does, so a damaged file never brings ads back.
  static constexpr const char* kSettingsKey = "showAds";

  bool showBannerAdOnStartUp = true;
  AdBannerPosition adBannerPosition = AdBannerPosition::bottom;
  // Master switch for banners; interstitials ignore it.
  static inline bool showAds = true;

  // True from a HideBannerAd until the next ShowBannerAd: the start-up banner then waits for that show, so it
  // never comes up under the panel that hid the banner.
  static inline bool bannerHeldBack = false;

  static AdManager* Instance() { return _instance.get(); }
  static void ShowBannerAd();
  static void HideBannerAd();
  static void ShowInterstertialAd();
  // The grown-ups' switch: kept at once; off, no banner and the ad service keeps no full-screen ad loaded.
  static void SetShowAds(bool on);

  void OnCreate() override;
  void OnSceneStart() override;

 private:
  Quillmark::Platform::Task ShowBannerAdOnStartUp();
  static inline Quillmark::Platform::Ref<AdManager> _instance;
};
