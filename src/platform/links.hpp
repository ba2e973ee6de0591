// The one gate every web address passes before the system opens it. Only http and https addresses are opened,
// and a file address that points inside the assets folder (a page shipped with the app); anything else, an
// address with spaces or control characters, one over kMaxUrlBytes, or one that a program would read as an
// option (a leading '-'), is refused with one stderr line, and the app goes on.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/services.hpp"

namespace Quillmark::Platform {

inline constexpr size_t kMaxUrlBytes = 2048;

// Why `url` may not be opened, or nullopt when it may.
std::optional<std::string> RefuseUrl(const std::string& url, const std::filesystem::path& assetsRoot);

// The application services with the gate in front of OpenURL; everything else goes straight through. An address
// that passes may still wait for a grown-up: the scene can set a check that decides, later, whether `open` runs.
class GuardedAppServices final : public AppServices {
 public:
  using GrownUpCheck = std::function<void(const std::string& url, std::function<void()> open)>;
  void SetGrownUpCheck(GrownUpCheck check) { check_ = std::move(check); }

  GuardedAppServices(AppServices* inner, std::filesystem::path assetsRoot)
      : inner_(inner), assets_(std::move(assetsRoot)) {}
  void Quit() override {
    if (inner_) inner_->Quit();
  }
  void OpenURL(const std::string& url) override;
  void KeepScreenAwake() override {
    if (inner_) inner_->KeepScreenAwake();
  }
  bool quitRequested() const override { return inner_ && inner_->quitRequested(); }

 private:
  AppServices* inner_;
  std::filesystem::path assets_;
  GrownUpCheck check_;
};

}  // namespace Quillmark::Platform
