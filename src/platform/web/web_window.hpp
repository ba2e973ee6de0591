// The browser backend: the page's canvas as the shared SDL screen (sdl_screen/), the browser's animation frame as
// the tick, and the sound played by the page's audio worklet, which renders the mix itself (worklet_sink.hpp).
// It fills in the same backend contract as the window (sdl/window.hpp) and follows the same input rules: events
// are stamped on the page's monotonic clock as they arrive and delivered in the next frame's input phase; nothing
// here ever blocks, the browser calls back. The page's main (web_main.cpp) owns the host and the frame driver.
//
// | the contract   | here                                                                                 |
// |----------------|--------------------------------------------------------------------------------------|
// | services       | local storage for the settings (the file's own text), house ads (?noads: none), the  |
// |                | locale's region, no analytics (the opt-out opens the privacy page's copy beside the   |
// |                | page, at its analytics section)                                                       |
// | Now            | the page's monotonic clock                                                            |
// | WaitEvents     | never waits: one driver turn per animation frame, and one at once after a touch, a    |
// |                | click or a key (the page calls the turn), so a press need not wait for the next frame |
// | sound          | the worklet sink: the commands go to the audio worklet, which renders them on the     |
// |                | browser's audio thread; before the first touch (no sound is allowed before it) they   |
// |                | wait and are heard at once; where there is no worklet, Render mixes here              |
// | Present        | the shared redraw check                                                               |
// | Closed         | never: a page stays open; Escape and the back key close only what is up               |
// | WantsPresent   | after a resize or an exposure                                                         |
// | its own        | the mouse comes in CSS pixels and is scaled to the canvas's device pixels             |
// | not here       | full screen, snapshots, the texture rest (the browser keeps its own memory)           |
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio_constants.hpp"
#include "platform/backend.hpp"
#include "platform/frame_driver.hpp"
#include "platform/house_ads.hpp"
#include "platform/layout.hpp"
#include "platform/locale_privacy.hpp"
#include "platform/sdl_screen/sdl_screen.hpp"
#include "platform/web/web_privacy.hpp"
#include "platform/web/web_services.hpp"
#include "platform/web/worklet_sink.hpp"

namespace Quillmark::Platform::Web {

struct WebOptions {
  bool ads = true;
};

class WebWindow final : public Backend {
 public:
  // The most the page's script processor is mixed for in one call: a sound device's largest block.
  static constexpr int kMaxRenderFrames = kMaxDeviceBlockFrames;

  WebWindow(const WebOptions& options, std::filesystem::path assetsRoot);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  bool ok() const { return screen_.ok(); }
  Services services() override { return {&settings_, &app_, &ads_, &region_, &analytics_, &answers_}; }

  // How the page's driver is paced: the display's own rate paces the frames, so a frame is due at every
  // animation frame, whatever its rate.
  static DriverOptions Pace() { return {.frameInterval = 1.0 / 240}; }

  // The next frame draws the whole screen even if nothing in it changed (the frame bench's honest frame).
  void ForceRedraw() { screen_.MarkDirty(); }

  // The script processor's side, where the browser has no audio worklet: `frames` of mix (at most
  // kMaxRenderFrames), interleaved stereo, valid until the next call; silence while the worklet renders.
  const float* Render(int frames);
  // The page started its sound, in the worklet (true) or in the script processor.
  void SoundStarted(bool worklet);
  // The worklet's report of what it finished.
  void SoundRendered(const uint32_t* finished, int pairs, double retired);

  // What the automation dump reads.
  ScreenFrame Frame() const { return screen_.Frame(); }
  AdsView Ads() const { return screen_.Ads(); }
  const CallLog& calls() const { return calls_; }
  const std::map<std::string, int>& storedSettings() const { return store_.values(); }
  std::optional<bool> consent() const { return ads_.consent(); }

  // The backend contract. Attach makes the painter and the worklet sink; the page's main then turns the driver,
  // one animation frame at a time.
  void Attach(Host& host) override;
  double Now() override;
  void WaitEvents(double deadline, Host& host) override;
  AudioSink& sound() override { return *sound_; }
  void Present(Host& host) override;
  bool WantsPresent() const override { return screen_.dirty(); }

 private:
  void Handle(const SDL_Event& e, Host& host);
  Vec2 MousePoint(int x, int y) const;

  std::filesystem::path assets_;
  Host* host_ = nullptr;
  CallLog calls_{[] { return int64_t{0}; }};
  LocalStorageSettings store_;
  RecordingSettings settings_{calls_};
  WebAppServices app_;
  HouseAdService ads_;
  AnswerQueue answers_;
  LocaleRegionService region_{answers_};
  NoAnalyticsService analytics_{answers_, PageOwnUrl(kPrivacyPage, kAnalyticsSection)};
  Sdl::SdlScreen screen_;  // after the ads: it shows them

  std::unique_ptr<AudioSink> sound_;
  std::array<float, 2 * kMaxRenderFrames> block_{};
};

}  // namespace Quillmark::Platform::Web
