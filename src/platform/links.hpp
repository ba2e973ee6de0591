// The one gate every web address passes before the system opens it. Only http and https addresses with a host
// are opened, and a file address that names a file inside the assets folder (a page shipped with the app);
// anything else, an address with spaces, control characters (C0 or C1), text-direction controls or bytes that
// are not UTF-8, one over kMaxUrlBytes, or one that a program would read as an option (a leading '-'), is
// refused with one stderr line, and the app goes on.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.hpp"

namespace Quillmark::Platform {

inline constexpr size_t kMaxUrlBytes = 2048;

// Why `url` may not be opened, or nullopt when it may.
std::optional<std::string> RefuseUrl(const std::string& url, const std::filesystem::path& assetsRoot);

// The file address of `file` (made absolute): every byte of its path but the unreserved ones (letters, digits,
// "-._~") and '/' percent-encoded, so a space, '%', '#', '?' or a letter beyond ASCII in a folder's name stays
// part of the path and the gate takes the address. A non-empty `fragment` follows a '#', encoded the same way.
std::string FileUrl(const std::filesystem::path& file, std::string_view fragment = {});

// The path a file address names, every escape decoded, its fragment left off; nullopt, with `why` when given,
// for one that is not a plain local file address: another host, a query, a broken escape, an encoded '/' or
// NUL, a relative path or a ".." among its parts.
std::optional<std::string> FileUrlPath(std::string_view url, std::string* why = nullptr);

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
