// The application services of the desktop build (its advertising is platform/house_ads.hpp).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/services.hpp"

namespace Quillmark::Platform::Sdl {

class DesktopAppServices final : public AppServices {
 public:
  void Quit() override { quit_ = true; }
  void OpenURL(const std::string& url) override;
  void KeepScreenAwake() override { SDL_DisableScreenSaver(); }
  bool quitRequested() const override { return quit_; }

 private:
  bool quit_ = false;
};

}  // namespace Quillmark::Platform::Sdl
