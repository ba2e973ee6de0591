// A whole headless run in one object, for tests and benches: the headless backend (headless_backend.hpp), the
// host built with its services and attached to it, and a frame driver with one fixed step per frame. It is an
// entry point like the automation's runner, not a backend: it owns the host and the driver, the backend owns
// neither.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/frame_driver.hpp"
#include "platform/headless/headless_backend.hpp"
#include "platform/host.hpp"

namespace Quillmark::Platform {

class HeadlessHost {
 public:
  explicit HeadlessHost(std::filesystem::path assetsRoot, uint64_t seed = 1, double frameSeconds = 1.0 / 60);
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  Host& host() { return host_; }
  FrameDriver& driver() { return driver_; }
  HeadlessBackend& backend() { return backend_; }
  CallLog& calls() { return backend_.calls(); }
  RecordingSettings& settings() { return backend_.settings(); }
  RecordingAppServices& app() { return backend_.app(); }
  RecordingAdService& ads() { return backend_.ads(); }
  ScriptedRegionService& region() { return backend_.region(); }
  ScriptedAnalyticsService& analytics() { return backend_.analytics(); }
  double frameSeconds() const { return frameSeconds_; }

  // Keeps the settings in a file from now on (before the scene is built, so its creation steps read them).
  void UseSettingsFile(const std::filesystem::path& file) { backend_.UseSettingsFile(file); }
  SettingsFile* settingsFile() { return backend_.settingsFile(); }

  // Runs one frame and mixes its samples, handed to the recorder if there is one; nothing once the app has quit.
  void StepFrame() { driver_.Turn(); }
  // From the next frame on, every block mixed goes to `recorder` (nullptr: none); the host keeps none of it.
  void RecordAudio(MixRecorder* recorder) { backend_.RecordAudio(recorder); }
  int64_t samplesRendered() const { return backend_.samplesRendered(); }

 private:
  HeadlessBackend backend_;
  Host host_;
  double frameSeconds_;
  FrameDriver driver_;
};

}  // namespace Quillmark::Platform
