// The headless backend: recording services, a fake clock that moves only when the driver waits (to the frame's
// deadline, one fixed step per frame) and the clock sink, which renders exactly one frame's samples per frame
// (for --audio-out, into the WAV recorder). It owns neither the host nor the driver; the automation's runner and
// the test harness (headless_host.hpp) do.
//
// | the contract   | here                                                                                |
// |----------------|-------------------------------------------------------------------------------------|
// | services       | recording ones (services.hpp): every call is logged with its frame, answers scripted |
// | Now            | a fake clock: where the last wait's deadline left it                                |
// | WaitEvents     | never sleeps and hears no device: tests and scripts queue events on the host        |
// | sound          | the clock sink on the attached host's mixer; a recorder, if any, takes the mix       |
// | Present        | nothing: there is no screen (screenshots are drawn on demand by the automation)      |
// | Closed         | never: the run ends when the app quits or the script does                           |
// | WantsPresent   | never                                                                               |
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/audio/clock_sink.hpp"
#include "platform/backend.hpp"
#include "platform/host.hpp"
#include "platform/services.hpp"
#include "platform/settings_file.hpp"

namespace Quillmark::Platform {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend();

  CallLog& calls() { return calls_; }
  const CallLog& calls() const { return calls_; }
  RecordingSettings& settings() { return settings_; }
  RecordingAppServices& app() { return app_; }
  const RecordingAppServices& app() const { return app_; }
  RecordingAdService& ads() { return ads_; }
  const RecordingAdService& ads() const { return ads_; }
  ScriptedRegionService& region() { return region_; }
  ScriptedAnalyticsService& analytics() { return analytics_; }

  // Keeps the settings in a file from now on (before the scene is built, so its creation steps read them).
  void UseSettingsFile(const std::filesystem::path& file);
  SettingsFile* settingsFile() { return settingsFile_.get(); }

  // From the next frame on, every block mixed goes to `recorder` (nullptr: none); the host keeps none of it.
  void RecordAudio(MixRecorder* recorder);
  int64_t samplesRendered() const { return sound_ ? sound_->framesRendered() : 0; }

  // The backend contract.
  Services services() override { return {&settings_, &app_, &ads_, &region_, &analytics_, &answers_}; }
  void Attach(Host& host) override;
  double Now() override { return now_; }
  void WaitEvents(double deadline, Host&) override;
  AudioSink& sound() override { return *sound_; }
  void Present(Host&) override {}

 private:
  Host* host_ = nullptr;
  CallLog calls_;
  std::unique_ptr<SettingsFile> settingsFile_;
  RecordingSettings settings_;
  RecordingAppServices app_;
  RecordingAdService ads_;
  AnswerQueue answers_;
  ScriptedRegionService region_{calls_, answers_};
  ScriptedAnalyticsService analytics_{calls_, answers_};
  MixRecorder* recorder_ = nullptr;
  std::optional<ClockSink> sound_;
  double now_ = 0;
};

}  // namespace Quillmark::Platform
