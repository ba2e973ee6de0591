#include "platform/web/web_services.hpp"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "platform/settings_file.hpp"

namespace Quillmark::Platform::Web {

namespace {

// Local storage can be missing or refuse (a private window, a full quota): then the settings last for the visit.
// clang-format off: the JavaScript inside goes to the compiler as it is written
EM_JS(char*, ReadStoredText, (const char* item), {
  try {
    const text = window.localStorage.getItem(UTF8ToString(item));
    if (text == null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// clang-format off
EM_JS(int, WriteStoredText, (const char* item, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(item), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// clang-format off
EM_JS(void, OpenInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
// clang-format on

// clang-format off
EM_JS(void, AskForWakeLock, (), {
  if (navigator.wakeLock && navigator.wakeLock.request) navigator.wakeLock.request("screen").catch(function(){});
  // clang-format on
});

}  // namespace

LocalStorageSettings::LocalStorageSettings() {
  char* text = ReadStoredText(kItem);
  if (!text) return;
  std::string error;
  if (auto read = SettingsFile::Parse(text, &error))
    values_ = std::move(*read);
  else
    std::fprintf(stderr, "tunelet: the stored settings are unreadable (%s); starting without them\n",
                 error.c_str());
  std::free(text);
}

int LocalStorageSettings::GetInt(const std::string& key, int defaultValue) {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void LocalStorageSettings::SetInt(const std::string& key, int value) {
  values_[key] = value;
  if (!WriteStoredText(kItem, SettingsFile::Format(values_).c_str()) && !reportedFailure_) {
    reportedFailure_ = true;
    std::fprintf(stderr, "tunelet: this browser keeps no settings; they last for this visit\n");
  }
}

void WebAppServices::OpenURL(const std::string& url) { OpenInNewTab(url.c_str()); }

void WebAppServices::KeepScreenAwake() { AskForWakeLock(); }

}  // namespace Quillmark::Platform::Web
