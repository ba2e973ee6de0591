#include "platform/headless/headless_host.hpp"

#include <algorithm>
#include <cmath>

namespace Quillmark::Platform {

HeadlessHost::HeadlessHost(std::filesystem::path assetsRoot, uint64_t seed, double frameSeconds)
    : calls_([this] { return host_.clock().frame; }),
      settings_(calls_),
      app_(calls_),
      ads_(calls_),
      host_(services(), std::move(assetsRoot), seed),
      frameSeconds_(frameSeconds),
      driver_(host_, *this, DriverOptions{.fixedStep = frameSeconds}) {}

void HeadlessHost::UseSettingsFile(const std::filesystem::path& file) {
  settingsFile_ = std::make_unique<SettingsFile>(file);
  settings_.KeepIn(settingsFile_.get());
}

void HeadlessHost::WaitEvents(double deadline, Host&) {
  // Nothing arrives from outside: tests and scripts queue their events on the host before the frame.
  if (std::isfinite(deadline)) now_ = std::max(now_, deadline);
}

}  // namespace Quillmark::Platform
