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

void HeadlessHost::MixFrame(Host& host, double) {
  // Exactly the samples that belong to this frame: the running total follows the frame clock, so no drift.
  const auto frames = static_cast<int64_t>(host.clock().frame + 1);
  const auto target =
      static_cast<int64_t>(std::floor(static_cast<double>(frames) * frameSeconds_ * kMixRate + 1e-6));
  constexpr int kChunk = 4096;  // long frames are mixed in pieces the mixer takes
  block_.resize(kChunk * 2);
  while (samples_ < target) {
    const int n = static_cast<int>(std::min<int64_t>(kChunk, target - samples_));
    host.mixer().Render(block_.data(), n);
    if (sink_) sink_->Take(block_.data(), n);
    samples_ += n;
  }
  host.mixer().Collect();
}

}  // namespace Quillmark::Platform
