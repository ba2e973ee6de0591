// The pop-up host: the one component that shows message dialogs in the look of a chosen platform. The first
// host created registers itself and stays for the whole run, across scene loads; a later one removes its own
// object. Every Show creates a new dialog from the style's view template, as a child of the host's object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Kit::Noticard {

class Noticard : public Platform::Component {
 public:
  enum class PlatformStyle { Android = 0, IOS = 1, Windows = 2 };

  PlatformStyle platformStyle = PlatformStyle::Android;

  static Noticard* Instance() { return _instance.get(); }

  static void Show(const std::string& title, const std::string& message);
  static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   std::function<void()> button1Callback);
  static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   const std::string& button2Name, std::function<void()> button1Callback,
                   std::function<void()> button2Callback);
  static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                   const std::string& button2Name, const std::string& button3Name,
                   std::function<void()> button1Callback, std::function<void()> button2Callback,
                   std::function<void()> button3Callback);

  void OnCreate() override;

 protected:
  void _Show(const std::string& title, const std::string& message);
  void _Show(const std::string& title, const std::string& message, const std::vector<std::string>& buttonnames,
             const std::vector<std::function<void()>>& callbacks);

 private:
  // A handle, not a pointer: it reads as empty once the host's object (or its whole scene) is gone.
  static inline Platform::Ref<Noticard> _instance;
};

// The view template's resource path of each style; nullptr for a value outside the enumeration.
const char* TemplatePath(Noticard::PlatformStyle style);

}  // namespace Quillmark::Kit::Noticard
