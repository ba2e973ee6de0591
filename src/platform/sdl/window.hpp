// The window backend: one resizable desktop window on the shared SDL screen (sdl_screen/), the sound through a
// device sink from the sink table, our own house ads, and the settings in the user's settings file. It fills in
// the backend contract (backend.hpp); the entry point (cli/windowed.cpp) owns the host and the frame driver.
//
// | the contract   | here                                                                                 |
// |----------------|--------------------------------------------------------------------------------------|
// | services       | the settings file, the desktop's app services, house ads, the locale's region, no    |
// |                | analytics (the opt-out opens the privacy page's copy beside the assets)               |
// | Now            | SDL's performance counter                                                             |
// | WaitEvents     | sleeps in SDL until an event or the deadline; a long rest also lets go of textures    |
// | sound          | a device sink (sink_table.hpp): the sound server's stream or SDL's audio              |
// | Present        | the shared redraw check; F12 writes the frame as PNG before it goes up                |
// | Closed         | SDL's quit, which comes only from a signal (SIGINT, SIGTERM)                          |
// | WantsPresent   | after a resize or an exposure                                                         |
// | its own keys   | F11 toggles full screen, F12 the snapshot; the close button is a request to the app,  |
// |                | delivered in the input phase (the app quits, or its child lock refuses)               |
// | not here       | the page's CSS-to-canvas scaling (the window's mouse is in its own pixels)            |
#pragma once

#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/backend.hpp"
#include "platform/house_ads.hpp"
#include "platform/layout.hpp"
#include "platform/links.hpp"
#include "platform/locale_privacy.hpp"
#include "platform/sdl/desktop_services.hpp"
#include "platform/sdl/window_options.hpp"
#include "platform/sdl_screen/sdl_screen.hpp"
#include "platform/settings_file.hpp"

namespace Quillmark::Platform::Sdl {

class Window final : public Backend {
 public:
  // Opens the window and presents a first frame at once, before the app loads anything. Check ok().
  Window(const WindowOptions& options, std::filesystem::path assetsRoot);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ok() const { return screen_.ok(); }
  // SIGINT or SIGTERM came (SDL turns them into a quit): what is left of starting up is not worth doing.
  static bool QuitRequested();
  Services services() override { return {&settings_, &app_, &ads_, &region_, &analytics_, &answers_}; }

  // Frames run so far in this window, readable from any thread (the idle measurements count them).
  int64_t framesRun() const { return frames_.load(std::memory_order_relaxed); }
  // Passes that let go of every texture the last frame did not show, readable from any thread.
  int64_t idleEvictions() const { return idleEvictions_.load(std::memory_order_relaxed); }
  // How long the last frame took to draw and present, in seconds, readable from any thread (for measurements).
  double lastDrawSeconds() const { return static_cast<double>(lastDrawNs_.load(std::memory_order_relaxed)) * 1e-9; }
  // The renderer in use ("software", "opengl", ...), once the window is open.
  std::string rendererName() const;

  // Textures unused for this many drawn frames are let go of after each draw; after this long without a draw,
  // everything the last frame did not show goes and the heap's free memory is handed back.
  static constexpr uint64_t kKeepUnusedDraws = 60;
  static constexpr double kIdleEvictSeconds = 2;

  // The backend contract. Attach makes the painter and opens the sound device; a signal that came while the
  // window opened or the scene was built closes the window instead, so the run ends before its first frame.
  void Attach(Host& host) override;
  void Detach() override { sound_.reset(); }
  double Now() override;
  void WaitEvents(double deadline, Host& host) override;
  bool Closed() const override { return closed_; }
  AudioSink& sound() override { return *sound_; }
  void Present(Host& host) override;
  bool WantsPresent() const override { return screen_.dirty(); }

 private:
  void Handle(const SDL_Event& e, Host& host);
  void Translate(const SDL_Event& e, Host& host);
  void Draw(Host& host);
  void WriteSnapshot();
  void EvictIdle();

  WindowOptions options_;
  std::filesystem::path assets_;
  std::unique_ptr<AudioSink> sound_;
  CallLog calls_{[] { return int64_t{0}; }};
  std::unique_ptr<SettingsFile> settingsFile_;
  RecordingSettings settings_{calls_};
  DesktopAppServices app_;
  uint64_t perSecond_;  // before the ads: their clock is this window's
  HouseAdService ads_;
  AnswerQueue answers_;
  LocaleRegionService region_{answers_};
  NoAnalyticsService analytics_{answers_, FileUrl(assets_ / kPrivacyPage, kAnalyticsSection)};
  SdlScreen screen_;  // after the ads: it shows them

  std::thread heapWarmer_;  // while the window opens: the first frame's memory mapped in beforehand
  bool closed_ = false;
  bool snapshotWanted_ = false;
  std::atomic<int64_t> frames_{0};
  std::atomic<int64_t> idleEvictions_{0};
  std::atomic<int64_t> lastDrawNs_{0};
  double evictAt_ = kNoDeadline;
};

}  // namespace Quillmark::Platform::Sdl
