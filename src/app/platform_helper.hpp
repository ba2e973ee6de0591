// The build settings of each store the toy ships to (identifiers, version texts and codes, notes) and which one
// this build is for. The info panel reads its version text through getVersion. The first holder registers
// itself and lives for the whole run; a later one removes its own object.
#pragma once

#include <string>

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Kit::Fairlens {
template <class T>
class TypeBuilder;
template <class T>
class Registration;
}  // namespace Quillmark::Kit::Fairlens

class PlatformHelper : public Quillmark::Platform::Component {
 public:
  enum class Platform {
    GOOGLE = 0,
    AMAZON = 1,
    APPLETV = 2,
    IOS = 3,
    WINDOWS_STORE = 4,
    MAC = 5,
    NOTSPECIFIED = 6,
    DESKTOP = 7
  };

 private:
  static inline Quillmark::Platform::Ref<PlatformHelper> _instance;
  bool mustUpdatePlayerSettings = false;

 public:
  int btn1 = 0;  // carries an editor button; no value meaning
  int btn2 = 0;  // carries an editor button; no value meaning
  std::string generalNotes;
  Platform platform = Platform::GOOGLE;
  bool setAndroidTVCompatibility = true;  // applied to a build in the editor only
  bool AndroidTVIsGame = false;           // applied to a build in the editor only
  std::string amazonPackageId;
  std::string amazonVersion;
  int amazonVersionCode = 0;
  std::string amazonNotes;
  std::string googlePackageId;
  std::string googleVersion;
  int googleVersionCode = 0;
  std::string googleNotes;
  std::string tvosBundleId;
  std::string tvosVersion;
  std::string tvosBuild;
  std::string tvosNotes;
  std::string iosBundleId;
  std::string iosVersion;
  std::string iosBuild;
  std::string iosNotes;
  std::string windowsVersion;
  std::string windowsBuild;
  std::string windwsNotes;
  int unusedEnd = 0;           // closes the last fold-out; no value meaning
  std::string desktopVersion;  // the desktop build's own: what the build was made from

  static PlatformHelper* Instance() { return _instance.get(); }
  // The version text of the registered holder's platform; empty for a platform without one, or with no holder.
  static std::string getVersion();

  void OnCreate() override;

 private:
  // The editor's change hooks and buttons: they only decide which editor button shows.
  void PlatformChanged();
  void SettingsChanged();
  void UpdatePlayerSettings();

  // The fields with their inspector annotations, and the hooks by name (platform_helper.cpp).
  friend class Quillmark::Kit::Fairlens::Registration<PlatformHelper>;
  static void Reflect(Quillmark::Kit::Fairlens::TypeBuilder<PlatformHelper>& type);
};
