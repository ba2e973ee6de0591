/*
 * Picks the version text of the chosen store at run time, and describes the stores' fields to the
 * inspector. OnCreate settles which holder the static lookup finds, so getVersion gives an empty
 * text until a first holder has been created. The change hooks raise one flag, and the reflection
 * table uses that flag to choose between two buttons. Hooks, buttons and show conditions refer to
 * members by strings, so renaming a member means changing the strings that name it too.
 */
#include "app/platform_helper.hpp"

#include <string_view>

#include "kit/fairlens/fairlens_attributes.hpp"
#include "kit/fairlens/reflection.hpp"

std::string PlatformHelper::getVersion() {
  const PlatformHelper* holder = Instance();
  if (!holder) return {};
  // Inside the class, Platform is the nested enum, not the Quillmark::Platform namespace. There is
  // no default case, so a compiler that warns about unhandled enumerators can point here when a
  // store is added.
  switch (holder->platform) {
    case Platform::GOOGLE: return holder->googleVersion;
    case Platform::AMAZON: return holder->amazonVersion;
    case Platform::APPLETV: return holder->tvosVersion;
    case Platform::IOS: return holder->iosVersion;
    case Platform::WINDOWS_STORE: return holder->windowsVersion;
    case Platform::DESKTOP: return holder->desktopVersion;
    // These two have no version field to return, so they leave the switch for the empty text
    // below, as would a number outside the enum.
    case Platform::MAC:
    case Platform::NOTSPECIFIED: break;
  }
  return {};
}

void PlatformHelper::OnCreate() {
  if (!_instance) {
    // Only the address of the object decides below: a second holder on the registered holder's own
    // object is left alone, since destroying that object would take the registered one with it.
    _instance = this;
  } else if (&_instance->GetObject() != &GetObject()) {
    GetScene().Destroy(&GetObject());
  }
  GetScene().KeepAcrossLoads(&GetObject());
}

// Found by name from the change attribute on the platform field; SettingsChanged serves the store
// fields in the same way.
void PlatformHelper::PlatformChanged() { mustUpdatePlayerSettings = true; }

void PlatformHelper::SettingsChanged() { mustUpdatePlayerSettings = true; }

// Applying the settings to a build is the editor's business; the running app has nothing to do.
void PlatformHelper::UpdatePlayerSettings() {}

namespace {

namespace Fl = Quillmark::Kit::Fairlens;
using A = Fl::FairlensAttributes;
using C = Fl::FairlensEnums::Color;
using S = Fl::FairlensEnums::TitleSize;

// Nothing refers to this object again: it is here for its construction during static
// initialisation. The class makes Registration a friend, which opens the private Reflect to it.
const Fl::Registration<PlatformHelper> kReflection;

}  // namespace

template <>
struct Quillmark::Kit::Fairlens::EnumNames<PlatformHelper::Platform> {
  // Each name stands at the index equal to its enum value: WINDOWS_STORE is 4 and comes fifth,
  // DESKTOP is 7 and comes last. A new enumerator needs its name at the matching place.
  static constexpr std::string_view kNames[] = {"GOOGLE",        "AMAZON", "APPLETV",      "IOS",
                                                "WINDOWS_STORE", "MAC",    "NOTSPECIFIED", "DESKTOP"};
};

// How the editor shows the holder: the stores one titled group each, the notes folded away, the desktop's version
// last in a group of its own, and a button that says whether the build's player settings are behind.
void PlatformHelper::Reflect(Fl::TypeBuilder<PlatformHelper>& t) {
  // The lambdas build a new attribute at each call, so the fields share wording but no attribute
  // object. Notes and desktopVersion carry no change hook, so editing them leaves the flag as it
  // was.
  const auto onChange = [] { return A::OnInspectorChangeAttribute("SettingsChanged"); };
  const auto notes = [] { return Fl::TextAreaAttribute(3); };
  const auto specs = [](const char* text) { return A::DrawTitleAttribute(text, C::white, S::small, true); };
  // The order of the fields matters. A fold-out opened on one store's notes is closed by an
  // attribute on the next field in the list: amazonNotes opens one, googlePackageId ends it. A
  // field put between them would land in the Amazon fold. The hidden unusedEnd closes the Windows
  // one. The first two buttons test the same flag in opposite ways, so one of them shows at a
  // time, and both name UpdatePlayerSettings.
  t.ClassField("_instance", &PlatformHelper::_instance, false)
      .PrivateField("mustUpdatePlayerSettings", &PlatformHelper::mustUpdatePlayerSettings)
      .Field("btn1", &PlatformHelper::btn1, A::ShowFieldIfAttribute("mustUpdatePlayerSettings", true),
             A::MakeFieldButtonAttribute("Must Update Player Settings", "UpdatePlayerSettings", C::red))
      .Field("btn2", &PlatformHelper::btn2, A::HideFieldIfAttribute("mustUpdatePlayerSettings", true),
             A::MakeFieldButtonAttribute("Update Player Settings", "UpdatePlayerSettings", C::green))
      .Field("generalNotes", &PlatformHelper::generalNotes, notes())
      .Field("platform", &PlatformHelper::platform,
             A::DrawTitleAttribute("Platform Selection", C::white, S::medium, true),
             A::OnInspectorChangeAttribute("PlatformChanged"))
      .Field("setAndroidTVCompatibility", &PlatformHelper::setAndroidTVCompatibility,
             A::ShowFieldIfAttribute("platform", Platform::GOOGLE), onChange())
      .Field("AndroidTVIsGame", &PlatformHelper::AndroidTVIsGame,
             A::ShowFieldIfAttribute("platform", Platform::GOOGLE), onChange())
      .Field("amazonPackageId", &PlatformHelper::amazonPackageId, specs("Amazon specs"), onChange())
      .Field("amazonVersion", &PlatformHelper::amazonVersion, onChange())
      .Field("amazonVersionCode", &PlatformHelper::amazonVersionCode, onChange())
      .Field("amazonNotes", &PlatformHelper::amazonNotes, A::LayoutFoldOutBeginAttribute("Amazon notes"), notes())
      .Field("googlePackageId", &PlatformHelper::googlePackageId, specs("Google Specs"),
             A::LayoutFoldOutEndAttribute(), onChange())
      .Field("googleVersion", &PlatformHelper::googleVersion, onChange())
      .Field("googleVersionCode", &PlatformHelper::googleVersionCode, onChange())
      .Field("googleNotes", &PlatformHelper::googleNotes, A::LayoutFoldOutBeginAttribute("Google notes"), notes())
      .Field("tvosBundleId", &PlatformHelper::tvosBundleId, onChange(), specs("TVOS Specs"),
             A::LayoutFoldOutEndAttribute())
      .Field("tvosVersion", &PlatformHelper::tvosVersion, onChange())
      .Field("tvosBuild", &PlatformHelper::tvosBuild, onChange())
      .Field("tvosNotes", &PlatformHelper::tvosNotes, notes(), A::LayoutFoldOutBeginAttribute("TVOS notes"))
      .Field("iosBundleId", &PlatformHelper::iosBundleId, onChange(), specs("IOS specs"),
             A::LayoutFoldOutEndAttribute())
      .Field("iosVersion", &PlatformHelper::iosVersion, onChange())
      .Field("iosBuild", &PlatformHelper::iosBuild, onChange())
      .Field("iosNotes", &PlatformHelper::iosNotes, A::LayoutFoldOutBeginAttribute("IOS notes"), notes())
      .Field("windowsVersion", &PlatformHelper::windowsVersion, onChange(), A::LayoutFoldOutEndAttribute(),
             specs("Windows Store specs"))
      .Field("windowsBuild", &PlatformHelper::windowsBuild, onChange())
      .Field("windwsNotes", &PlatformHelper::windwsNotes, A::LayoutFoldOutBeginAttribute("Windows notes"), notes())
      .Field("unusedEnd", &PlatformHelper::unusedEnd, A::LayoutFoldOutEndAttribute(), Fl::HideInInspector())
      // The desktop's own version, after the Windows notes' fold-out has closed: a group of its own, never
      // folded away with another store's notes.
      .Field("desktopVersion", &PlatformHelper::desktopVersion, specs("Desktop specs"))
      .Method("PlatformChanged", &PlatformHelper::PlatformChanged)
      .Method("SettingsChanged", &PlatformHelper::SettingsChanged)
      .Method("UpdatePlayerSettings", &PlatformHelper::UpdatePlayerSettings);
}
