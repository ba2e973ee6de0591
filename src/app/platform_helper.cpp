#include "app/platform_helper.hpp"

std::string PlatformHelper::getVersion() {
  const PlatformHelper* holder = Instance();
  if (!holder) return {};
  switch (holder->platform) {
    case Platform::GOOGLE: return holder->googleVersion;
    case Platform::AMAZON: return holder->amazonVersion;
    case Platform::APPLETV: return holder->tvosVersion;
    case Platform::IOS: return holder->iosVersion;
    case Platform::WINDOWS_STORE: return holder->windowsVersion;
    case Platform::DESKTOP: return holder->desktopVersion;
    case Platform::MAC:
    case Platform::NOTSPECIFIED: break;
  }
  return {};
}

void PlatformHelper::OnCreate() {
  if (!_instance) {
    _instance = this;
  } else if (&_instance->GetObject() != &GetObject()) {
    GetScene().Destroy(&GetObject());
  }
  GetScene().KeepAcrossLoads(&GetObject());
}

void PlatformHelper::PlatformChanged() { mustUpdatePlayerSettings = true; }

void PlatformHelper::SettingsChanged() { mustUpdatePlayerSettings = true; }

// Applying the settings to a build is the editor's business; the running app has nothing to do.
void PlatformHelper::UpdatePlayerSettings() {}
