// The one way the app shows advertising: when a banner shows, where it sits, and whether an interstitial may show
// now. Every decision goes to the host's advertising service. The first manager registers itself and lives for
// the whole run; a later one removes its own object.
#pragma once

#include "platform/scene.hpp"

class AdManager : public Quillmark::Platform::Component {
 public:
  enum class AdBannerPosition { top = 0, bottom = 1 };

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

  void OnCreate() override;
  void OnSceneStart() override;

 private:
  Quillmark::Platform::Task ShowBannerAdOnStartUp();
  static inline Quillmark::Platform::Ref<AdManager> _instance;
};
