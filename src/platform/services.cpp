/*
 * Keeps a log of service calls and stands in for the services with plain flags, maps and queued
 * callbacks. Calls on the settings, app, ads, region and analytics classes go through the shared
 * CallLog, which stamps each record with the frame it came in. Region and analytics answers are
 * not given inside the asking call: they are posted to an AnswerQueue and run when that queue is
 * delivered.
 */
#include "platform/services.hpp"

namespace Quillmark::Platform {

// Without a frame source the record gets frame 0.
void CallLog::Record(std::string service, std::string call, std::vector<std::string> args) {
  records_.push_back({frame_ ? frame_() : 0, std::move(service), std::move(call), std::move(args)});
}

int RecordingSettings::GetInt(const std::string& key) { return GetInt(key, 0); }

// The result is worked out before the record is made, so the log shows the value handed out: an
// absent key "a" with default 3 logs a, 3, 3.
int RecordingSettings::GetInt(const std::string& key, int defaultValue) {
  auto it = values_.find(key);
  const int value = backing_              ? backing_->GetInt(key, defaultValue)
                    : it == values_.end() ? defaultValue
                                          : it->second;
  log_.Record("settings", "GetInt", {key, std::to_string(defaultValue), std::to_string(value)});
  return value;
}

// With a backing store, values_ is neither written nor read, so the two never hold rival values.
void RecordingSettings::SetInt(const std::string& key, int value) {
  if (backing_)
    backing_->SetInt(key, value);
  else
    values_[key] = value;
  log_.Record("settings", "SetInt", {key, std::to_string(value)});
}

bool RecordingSettings::HasKey(const std::string& key) {
  const bool has = backing_ ? backing_->HasKey(key) : values_.count(key) != 0;
  log_.Record("settings", "HasKey", {key, has ? "true" : "false"});
  return has;
}

std::optional<int> RecordingSettings::Peek(const std::string& key) const {
  if (backing_) return backing_->HasKey(key) ? std::optional<int>(backing_->GetInt(key)) : std::nullopt;
  const auto it = values_.find(key);
  return it == values_.end() ? std::nullopt : std::optional<int>(it->second);
}

void RecordingAppServices::Quit() {
  quit_ = true;
  log_.Record("app", "Quit");
}

void RecordingAppServices::OpenURL(const std::string& url) { log_.Record("app", "OpenURL", {url}); }

void RecordingAppServices::KeepScreenAwake() {
  awake_ = true;
  log_.Record("app", "KeepScreenAwake", {"never"});
}

void RecordingAdService::ShowBanner(BannerPosition position, BannerSize) {
  bannerShown = true;
  bannerPosition = position;
  log_.Record("ads", "ShowBanner", {position == BannerPosition::Top ? "top" : "bottom", "adaptive"});
}

void RecordingAdService::HideBanner() {
  bannerShown = false;
  log_.Record("ads", "HideBanner");
}

// Both flags must hold, so turning ads off hides a loaded interstitial without changing
// interstitialReady.
bool RecordingAdService::IsInterstitialReady() {
  const bool ready = interstitialReady && adsWanted;
  log_.Record("ads", "IsInterstitialReady", {ready ? "true" : "false"});
  return ready;
}

// The flag is set before the layer opens. Until Attach has given a modal stack, only the flag and
// the log change.
void RecordingAdService::ShowInterstitial() {
  interstitialShown = true;
  log_.Record("ads", "ShowInterstitial");
  if (modals_) modals_->Open(*this);
}

void RecordingAdService::PointerDown(const InputEvent& e) {
  if (closeButtonHit && closeButtonHit(e)) CloseInterstitial();
}

void RecordingAdService::CloseInterstitial() {
  interstitialShown = false;
  if (modals_) modals_->Close(*this);
}

void RecordingAdService::SetAdsWanted(bool wanted) {
  adsWanted = wanted;
  if (!wanted) bannerShown = false;
  log_.Record("ads", "SetAdsWanted", {wanted ? "true" : "false"});
}
void RecordingAdService::GrantConsent() {
  consent = true;
  log_.Record("ads", "GrantConsent");
}

void RecordingAdService::RevokeConsent() {
  consent = false;
  log_.Record("ads", "RevokeConsent");
}

void ScriptedRegionService::IsInEEARegion(std::function<void(RegionAnswer)> answer) {
  log_.Record("region", "IsInEEARegion");
  asked_.push_back(std::move(answer));
}

// Each question moves into its own posted closure, and the list is then emptied, so a second
// Answer reaches only questions asked after the first.
void ScriptedRegionService::Answer(RegionAnswer answer) {
  for (auto& asked : asked_) answers_.Post([asked = std::move(asked), answer] { asked(answer); });
  asked_.clear();
}

// The scripted result is copied when the fetch is made, so a later NextAnswer does not change one
// already queued. The same text serves as the address or the error.
void ScriptedAnalyticsService::FetchPrivacyUrl(std::function<void(const std::string&)> success,
                                               std::function<void(const std::string&)> failure) {
  log_.Record("analytics", "FetchPrivacyUrl");
  answers_.Post([ok = ok_, text = text_, success = std::move(success), failure = std::move(failure)] {
    if (ok && success) success(text);
    if (!ok && failure) failure(text);
  });
}

}  // namespace Quillmark::Platform
