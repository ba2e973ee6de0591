// The one gate every web address passes before the system opens it. Only http and https addresses are opened,
// and a file address that points inside the assets folder (a page shipped with the app); anything else, an
// address with spaces or control characters, one over kMaxUrlBytes, or one that a program would read as an
// option (a leading '-'), is refused with one stderr line, and the app goes on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/services.hpp"

namespace Quillmark::Platform {

inline constexpr size_t kMaxUrlBytes = 2048;

// Why `url` may not be opened, or nullopt when it may.
std::optional<std::string> RefuseUrl(const std::string& url, const std::filesystem::path& assetsRoot);

// The application services with the gate in front of OpenURL; everything else goes straight through.
class GuardedAppServices final : public AppServices {
 public:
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
};

}  // namespace Quillmark::Platform
