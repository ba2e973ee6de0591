#include "platform/sdl/desktop_services.hpp"

#include <cstdio>

namespace Quillmark::Platform::Sdl {

void DesktopAppServices::OpenURL(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0)
    std::fprintf(stderr, "tunelet: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

void HouseAdService::ShowBanner(BannerPosition position, BannerSize) {
  if (!enabled_) return;
  bannerShown_ = true;
  position_ = position;
}

bool HouseAdService::IsInterstitialReady() {
  return enabled_ && !interstitialShown_ && SDL_TICKS_PASSED(SDL_GetTicks(), readyAt_);
}

void HouseAdService::ShowInterstitial() {
  if (IsInterstitialReady()) interstitialShown_ = true;
}

void HouseAdService::CloseInterstitial() {
  if (!interstitialShown_) return;
  interstitialShown_ = false;
  readyAt_ = SDL_GetTicks() + kLoadMs;
}

}  // namespace Quillmark::Platform::Sdl
