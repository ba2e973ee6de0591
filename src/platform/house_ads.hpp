// Our own advertising, for builds that show no one else's: a banner and a full-screen interstitial of our own
// pictures, a pretend load on a timer, never a network request. While the interstitial is up it is a modal layer
// (modal.hpp): it takes every pointer and key, and the back key or its close button closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/modal.hpp"
#include "platform/services.hpp"

namespace Quillmark::Platform {

class HouseAdService final : public AdService, public ModalLayer {
 public:
  // How long the pretend network takes to have an interstitial ready, at start and after each one shown.
  static constexpr double kLoadSeconds = 2;
  // What our ads show, for whatever draws them: the pictures as resource paths, and their words (4.5:1 or better
  // on the art behind them).
  static constexpr const char* kBannerPicture = "sprites/spHouseBanner";
  static constexpr const char* kInterstitialPicture = "sprites/spHouseInterstitial";
  static constexpr const char* kClosePicture = "sprites/spCloseButton";
  static constexpr const char* kBannerText = "Tunelet - tap a key and make music!";
  static constexpr const char* kInterstitialTitle = "Tunelet";
  static constexpr const char* kInterstitialTagline = "Music for little hands";

  // `enabled` false: every request goes unanswered (no banner, never ready). `now` reads a clock in seconds.
  HouseAdService(bool enabled, std::function<double()> now);
  // Where the interstitial goes up.
  void Attach(ModalStack& modals) { modals_ = &modals; }
  // Whether a pointer down lands on the close button; set by the backend that draws it.
  std::function<bool(const InputEvent&)> closeButtonHit;
  // Called when SetAdsWanted changes the answer, so the backend can give the banner's strip back or take it.
  std::function<void()> onWantedChanged;

  void ShowBanner(BannerPosition position, BannerSize size) override;
  void HideBanner() override;
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  // Our own ads are not personalised either way; the answer is kept so a grown-up's choice can be seen.
  void GrantConsent() override { consent_ = true; }
  void RevokeConsent() override { consent_ = false; }
  void SetAdsWanted(bool wanted) override;
  // The banner's strip is kept only while this holds.
  bool adsWanted() const { return wanted_; }
  std::optional<bool> consent() const { return consent_; }

  void PointerDown(const InputEvent& e) override;
  void Back() override { CloseInterstitial(); }

  bool bannerShown() const { return bannerShown_; }
  BannerPosition bannerPosition() const { return position_; }
  bool interstitialShown() const { return interstitialShown_; }
  // The interstitial goes and the next one starts loading.
  void CloseInterstitial();
  // Moves on with every change a viewer would see, so a backend knows to draw again.
  uint64_t shownVersion() const { return version_; }

 private:
  bool enabled_;
  bool wanted_ = true;
  std::function<double()> now_;
  ModalStack* modals_ = nullptr;
  bool bannerShown_ = false;
  BannerPosition position_ = BannerPosition::Bottom;
  bool interstitialShown_ = false;
  double readyAt_;
  uint64_t version_ = 0;
  std::optional<bool> consent_;
};

}  // namespace Quillmark::Platform
