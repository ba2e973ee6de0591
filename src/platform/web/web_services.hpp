// What the browser gives the app in place of the desktop's: settings in the page's local storage (the settings
// file's own text, so the same keys and the same rules), and a page that cannot quit, opens links in a new tab
// and keeps the screen on with a wake lock where the browser has one.
#pragma once

#include <map>
#include <string>

#include "platform/services.hpp"

namespace Quillmark::Platform::Web {

class LocalStorageSettings final : public SettingsStore {
 public:
  // The local storage item the settings text is kept under.
  static constexpr const char* kItem = "tunelet.settings";

  LocalStorageSettings();
  int GetInt(const std::string& key) override { return GetInt(key, 0); }
  int GetInt(const std::string& key, int defaultValue) override;
  void SetInt(const std::string& key, int value) override;
  bool HasKey(const std::string& key) override { return unreadable_ || values_.count(key) != 0; }
  void Reload() override;
  const std::map<std::string, int>& values() const { return values_; }

 private:
  std::map<std::string, int> values_;
  std::map<std::string, int> changes_;  // this visit's, not yet stored
  bool unreadable_ = false;             // what is stored could not be read: what is not set reads as 0
  bool reportedFailure_ = false;
};

class WebAppServices final : public AppServices {
 public:
  // A page is closed by its browser, not by the toy: a quit (Escape, the back key) is only remembered.
  void Quit() override { quitAsked_ = true; }
  void OpenURL(const std::string& url) override;
  void KeepScreenAwake() override;
  bool quitRequested() const override { return false; }
  bool quitAsked() const { return quitAsked_; }

 private:
  bool quitAsked_ = false;
};

}  // namespace Quillmark::Platform::Web
