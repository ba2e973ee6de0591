// The headless backend: the host with recording services, a fake clock that moves one fixed step per frame, and
// the clock sink, which renders exactly one frame's samples per frame (for --audio-out, into the WAV recorder),
// all run by the same frame driver as the window.
// Tests, benches and the automation command line run on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/clock_sink.hpp"
#include "platform/backend.hpp"
#include "platform/frame_driver.hpp"
#include "platform/host.hpp"
#include "platform/services.hpp"
#include "platform/settings_file.hpp"

namespace Quillmark::Platform {

class HeadlessHost final : public Backend {
 public:
  explicit HeadlessHost(std::filesystem::path assetsRoot, uint64_t seed = 1, double frameSeconds = 1.0 / 60);
  Host& host() { return host_; }
  FrameDriver& driver() { return driver_; }
  CallLog& calls() { return calls_; }
  RecordingSettings& settings() { return settings_; }
  RecordingAppServices& app() { return app_; }
  RecordingAdService& ads() { return ads_; }
  ScriptedRegionService& region() { return region_; }
  ScriptedAnalyticsService& analytics() { return analytics_; }
  double frameSeconds() const { return frameSeconds_; }

  // Keeps the settings in a file from now on (before the scene is built, so its creation steps read them).
  void UseSettingsFile(const std::filesystem::path& file);
  SettingsFile* settingsFile() { return settingsFile_.get(); }

  // Runs one frame and mixes its samples, handed to the recorder if there is one; nothing once the app has quit.
  void StepFrame() { driver_.Turn(); }
  // From the next frame on, every block mixed goes to `recorder` (nullptr: none); the host keeps none of it.
  void RecordAudio(MixRecorder* recorder) { sound_.SetRecorder(recorder); }
  int64_t samplesRendered() const { return sound_.framesRendered(); }

  // The backend contract.
  Services services() override { return {&settings_, &app_, &ads_, &region_, &analytics_, &answers_}; }
  double Now() override { return now_; }
  void WaitEvents(double deadline, Host&) override;
  AudioSink& sound() override { return sound_; }
  void Present(Host&) override {}

 private:
  CallLog calls_;
  std::unique_ptr<SettingsFile> settingsFile_;
  RecordingSettings settings_;
  RecordingAppServices app_;
  RecordingAdService ads_;
  AnswerQueue answers_;
  ScriptedRegionService region_{calls_, answers_};
  ScriptedAnalyticsService analytics_{calls_, answers_};
  Host host_;
  ClockSink sound_{host_.mixer()};
  double frameSeconds_;
  double now_ = 0;
  FrameDriver driver_;
};

}  // namespace Quillmark::Platform
