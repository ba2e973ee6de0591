// The services the host offers beside the scene: stored settings, application services and advertising.
// Each is an interface; the headless implementations record every call, in order, with the frame it came in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/modal.hpp"

namespace Quillmark::Platform {

struct CallRecord {
  int64_t frame = 0;
  std::string service;
  std::string call;
  std::vector<std::string> args;
};

class CallLog {
 public:
  explicit CallLog(std::function<int64_t()> frame) : frame_(std::move(frame)) {}
  void Record(std::string service, std::string call, std::vector<std::string> args = {});
  const std::vector<CallRecord>& records() const { return records_; }
  void Clear() { records_.clear(); }

 private:
  std::function<int64_t()> frame_;
  std::vector<CallRecord> records_;
};

// Integers by text key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual int GetInt(const std::string& key) = 0;  // 0 when absent
  virtual int GetInt(const std::string& key, int defaultValue) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  // Takes on what is stored now, another copy's changes included; this run's changes not yet stored stay.
  virtual void Reload() {}
};

class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void Quit() = 0;
  virtual void OpenURL(const std::string& url) = 0;
  virtual void KeepScreenAwake() = 0;  // the screen sleep time-out set to never
  // Quit was asked for: the frame driver ends the run after the frame that asked.
  virtual bool quitRequested() const = 0;
};

enum class BannerPosition { Top, Bottom };
enum class BannerSize { AdaptiveFullWidth };

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void ShowBanner(BannerPosition position, BannerSize size) = 0;
  virtual void HideBanner() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void GrantConsent() = 0;
  virtual void RevokeConsent() = 0;
  // A grown-up's choice for the whole app: unwanted, no full-screen ad is kept loaded, so none is ever ready, no
  // banner shows, and the strip kept for the banner goes back to the play surface.
  virtual void SetAdsWanted(bool wanted) = 0;
};

// Whether the device is in the European Economic Area, asked once; the answer comes later, on the main thread.
enum class RegionAnswer { InEEA, NotInEEA, Unknown };
class PrivacyRegionService {
 public:
  virtual ~PrivacyRegionService() = default;
  virtual void IsInEEARegion(std::function<void(RegionAnswer)> answer) = 0;
};

// The address where the user opts out of analytics; exactly one of the two callbacks comes later, on the main
// thread.
class AnalyticsPrivacyService {
 public:
  virtual ~AnalyticsPrivacyService() = default;
  virtual void FetchPrivacyUrl(std::function<void(const std::string& url)> success,
                               std::function<void(const std::string& error)> failure) = 0;
};

// Where service answers wait for the main thread: the host delivers them in its next frame's input phase.
class AnswerQueue {
 public:
  void Post(std::function<void()> answer) { answers_.push_back(std::move(answer)); }
  bool empty() const { return answers_.empty(); }
  // Runs what was posted before this call; answers posted by those run next time.
  void Deliver() {
    std::vector<std::function<void()>> now;
    now.swap(answers_);
    for (auto& a : now)
      if (a) a();
  }

 private:
  std::vector<std::function<void()>> answers_;
};

// Headless implementations: no device, every call recorded.
// Records every call; the values live in memory, or in `KeepIn`'s store (a settings file) when one is given.
class RecordingSettings final : public SettingsStore {
 public:
  explicit RecordingSettings(CallLog& log) : log_(log) {}
  void KeepIn(SettingsStore* store) { backing_ = store; }
  int GetInt(const std::string& key) override;
  int GetInt(const std::string& key, int defaultValue) override;
  void SetInt(const std::string& key, int value) override;
  bool HasKey(const std::string& key) override;
  void Reload() override {
    if (backing_) backing_->Reload();
  }
  std::map<std::string, int>& values() { return values_; }
  // The value under `key` without recording a call (nullopt: none), from the backing store when there is one.
  std::optional<int> Peek(const std::string& key) const;

 private:
  CallLog& log_;
  SettingsStore* backing_ = nullptr;
  std::map<std::string, int> values_;
};

class RecordingAppServices final : public AppServices {
 public:
  explicit RecordingAppServices(CallLog& log) : log_(log) {}
  void Quit() override;
  void OpenURL(const std::string& url) override;
  void KeepScreenAwake() override;
  bool quitRequested() const override { return quit_; }
  bool screenAwake() const { return awake_; }

 private:
  CallLog& log_;
  bool quit_ = false;
  bool awake_ = false;
};

// Answers only when told to (a test, a script), so the answer's timing is the caller's.
class ScriptedRegionService final : public PrivacyRegionService {
 public:
  ScriptedRegionService(CallLog& log, AnswerQueue& answers) : log_(log), answers_(answers) {}
  void IsInEEARegion(std::function<void(RegionAnswer)> answer) override;
  // Hands `answer` to every question asked so far; they hear it in the next frame.
  void Answer(RegionAnswer answer);

 private:
  CallLog& log_;
  AnswerQueue& answers_;
  std::vector<std::function<void(RegionAnswer)>> asked_;
};

// The next fetch's answer is what was scripted last; by default the fetch fails.
class ScriptedAnalyticsService final : public AnalyticsPrivacyService {
 public:
  ScriptedAnalyticsService(CallLog& log, AnswerQueue& answers) : log_(log), answers_(answers) {}
  void FetchPrivacyUrl(std::function<void(const std::string&)> success,
                       std::function<void(const std::string&)> failure) override;
  void NextAnswer(bool ok, std::string text) {
    ok_ = ok;
    text_ = std::move(text);
  }

 private:
  CallLog& log_;
  AnswerQueue& answers_;
  bool ok_ = false;
  std::string text_ = "no analytics in this build";
};

// While its full-screen ad is up it is a modal layer, as the window's is: every pointer and key stops there, and
// the back key or a press on its close button closes it.
class RecordingAdService final : public AdService, public ModalLayer {
 public:
  explicit RecordingAdService(CallLog& log) : log_(log) {}
  // Where the full-screen ad goes up.
  void Attach(ModalStack& modals) { modals_ = &modals; }
  // Whether a pointer down lands on the close button; set by whoever lays the ad out.
  std::function<bool(const InputEvent&)> closeButtonHit;
  void ShowBanner(BannerPosition position, BannerSize size) override;
  void HideBanner() override;
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  void GrantConsent() override;
  void RevokeConsent() override;
  void SetAdsWanted(bool wanted) override;
  void PointerDown(const InputEvent& e) override;
  void Back() override { CloseInterstitial(); }
  // Whether the pretend network has an interstitial loaded; a shown one is replaced by a fresh one at once.
  // Ads unwanted keep none loaded.
  bool interstitialReady = true;
  bool adsWanted = true;
  // Whether data-privacy consent was last granted (nullopt: never asked).
  std::optional<bool> consent;
  // What a viewer would see: the banner (and where), and the full-screen ad from its showing until
  // CloseInterstitial.
  bool bannerShown = false;
  BannerPosition bannerPosition = BannerPosition::Bottom;
  bool interstitialShown = false;
  void CloseInterstitial();

 private:
  CallLog& log_;
  ModalStack* modals_ = nullptr;
};

}  // namespace Quillmark::Platform
