#include "platform/web/web_services.hpp"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/links.hpp"
#include "platform/settings_text.hpp"
#include "platform/web/web_privacy.hpp"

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

// The stored text now: what another tab wrote since counts.
SettingsReading ReadStored() {
  SettingsReading reading;
  char* text = ReadStoredText(LocalStorageSettings::kItem);
  if (!text) {
    reading.missing = true;
    return reading;
  }
  reading = ParseSettings(text);
  std::free(text);
  return reading;
}

}  // namespace

LocalStorageSettings::LocalStorageSettings() {
  SettingsReading read = ReadStored();
  if (!read.usable()) {
    unreadable_ = true;
    std::fprintf(stderr,
                 "tunelet: the stored settings are unreadable (%s); every setting reads as off (0) until "
                 "chosen again\n",
                 read.refused.c_str());
    return;
  }
  values_ = std::move(read.values);
  unreadable_ = read.cutShort;
  for (const std::string& problem : read.problems)
    std::fprintf(stderr, "tunelet: stored settings:%s\n", problem.c_str());
}

int LocalStorageSettings::GetInt(const std::string& key, int defaultValue) {
  const auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  if (!unreadable_) return defaultValue;
  values_[key] = 0;  // remembered, so that a rewrite keeps it off too
  return 0;
}

void LocalStorageSettings::SetInt(const std::string& key, int value) {
  if (!ValidSettingsKey(key)) return;
  values_[key] = value;
  changes_[key] = value;
  // Two tabs share the storage: only this one's changes go over what the other may have written since.
  const std::string text = FormatSettings(MergeSettings(ReadStored(), changes_, values_));
  if (text.size() <= kMaxSettingsBytes && WriteStoredText(kItem, text.c_str())) {
    changes_.clear();
  } else if (!reportedFailure_) {
    reportedFailure_ = true;
    std::fprintf(stderr, "tunelet: this browser keeps no settings; they last for this visit\n");
  }
}

void LocalStorageSettings::Reload() {
  SettingsReading now = ReadStored();
  if (!now.usable()) return;
  values_ = std::move(now.values);
  for (const auto& [key, value] : changes_) values_[key] = value;
  unreadable_ = now.cutShort;
}

void WebAppServices::OpenURL(const std::string& url) {
  // A page shipped with the app lives in the program's own file system, which no browser tab can open; the same
  // page is served beside index.html, so it opens from there.
  if (url.rfind("file:", 0) == 0) {
    const std::optional<std::string> path = FileUrlPath(url);
    constexpr std::string_view kAssets = "/assets/";
    if (!path || path->rfind(kAssets, 0) != 0) return;
    const size_t hash = url.find('#');
    const std::string section = hash == std::string::npos ? std::string() : url.substr(hash + 1);
    const std::string beside = PageOwnUrl(std::string_view(*path).substr(kAssets.size()), section);
    if (!beside.empty()) OpenInNewTab(beside.c_str());
    return;
  }
  OpenInNewTab(url.c_str());
}

void WebAppServices::KeepScreenAwake() { AskForWakeLock(); }

}  // namespace Quillmark::Platform::Web
