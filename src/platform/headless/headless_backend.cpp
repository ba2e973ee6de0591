#include "platform/headless/headless_backend.hpp"

#include <algorithm>
#include <cmath>

namespace Quillmark::Platform {

// Calls are logged with the frame they came in: 0 until a host is attached, as before its first frame.
HeadlessBackend::HeadlessBackend()
    : calls_([this] { return host_ ? host_->clock().frame : int64_t{0}; }),
      settings_(calls_),
      app_(calls_),
      ads_(calls_) {}

void HeadlessBackend::UseSettingsFile(const std::filesystem::path& file) {
  settingsFile_ = std::make_unique<SettingsFile>(file);
  settings_.KeepIn(settingsFile_.get());
}

void HeadlessBackend::RecordAudio(MixRecorder* recorder) {
  recorder_ = recorder;
  if (sound_) sound_->SetRecorder(recorder);
}

void HeadlessBackend::Attach(Host& host) {
  host_ = &host;
  ads_.Attach(host.modals());
  sound_.emplace(host.mixer(), recorder_);
}

void HeadlessBackend::WaitEvents(double deadline, Host&) {
  // Nothing arrives from outside: tests and scripts queue their events on the host before the frame.
  if (std::isfinite(deadline)) now_ = std::max(now_, deadline);
}

}  // namespace Quillmark::Platform
