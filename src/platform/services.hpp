// The services the host offers beside the scene: stored settings, application services and advertising.
// Each is an interface; the headless implementations record every call, in order, with the frame it came in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
};

// Headless implementations: no device, every call recorded.
class RecordingSettings final : public SettingsStore {
 public:
  explicit RecordingSettings(CallLog& log) : log_(log) {}
  int GetInt(const std::string& key) override;
  int GetInt(const std::string& key, int defaultValue) override;
  void SetInt(const std::string& key, int value) override;
  bool HasKey(const std::string& key) override;
  std::map<std::string, int>& values() { return values_; }

 private:
  CallLog& log_;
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

class RecordingAdService final : public AdService {
 public:
  explicit RecordingAdService(CallLog& log) : log_(log) {}
  void ShowBanner(BannerPosition position, BannerSize size) override;
  void HideBanner() override;
  bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  void GrantConsent() override;
  void RevokeConsent() override;
  // Whether the pretend network has an interstitial loaded; a shown one is replaced by a fresh one at once.
  bool interstitialReady = true;

 private:
  CallLog& log_;
};

}  // namespace Quillmark::Platform
