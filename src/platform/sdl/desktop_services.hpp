// The application and advertising services of the desktop build. Advertising is all in-house: our own banner and
// interstitial pictures, a pretend load on a timer, never a network request.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/services.hpp"

namespace Quillmark::Platform::Sdl {

class DesktopAppServices final : public AppServices {
 public:
  void Quit() override { quit_ = true; }
  void OpenURL(const std::string& url) override;
  void KeepScreenAwake() override { SDL_DisableScreenSaver(); }
  bool quitRequested() const { return quit_; }

 private:
  bool quit_ = false;
};

class HouseAdService final : public AdService {
 public:
  // How long the pretend network takes to have an interstitial ready, at start and after each one shown.
  static constexpr uint32_t kLoadMs = 2000;

  // `enabled` false: every request goes unanswered (no banner, never ready).
  explicit HouseAdService(bool enabled) : enabled_(enabled), readyAt_(SDL_GetTicks() + kLoadMs) {}
  void ShowBanner(BannerPosition position, BannerSize size) override;
  void HideBanner() override { bannerShown_ = false; }
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  void GrantConsent() override {}
  void RevokeConsent() override {}

  bool bannerShown() const { return bannerShown_; }
  BannerPosition bannerPosition() const { return position_; }
  bool interstitialShown() const { return interstitialShown_; }
  // The close button was pressed: the interstitial goes and the next one starts loading.
  void CloseInterstitial();

 private:
  bool enabled_;
  bool bannerShown_ = false;
  BannerPosition position_ = BannerPosition::Bottom;
  bool interstitialShown_ = false;
  uint32_t readyAt_;
};

}  // namespace Quillmark::Platform::Sdl
