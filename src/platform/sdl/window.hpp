// The windowed backend: one resizable window, device input translated into the host's input events, the sound
// device, and a loop that sleeps until an event or a due frame so an idle window costs next to nothing.
//
// Loop, once per wake-up:
// | # | what                                                                                              |
// |---|---------------------------------------------------------------------------------------------------|
// | 1 | wait for an event; without waiting work (tasks, voices) for ever, else until the next frame is due |
// | 2 | translate every pending event (window pixels -> layout pixels through the layout transform)        |
// | 3 | step the host when input arrived or a frame is due, then Collect the mixer                          |
// | 4 | redraw and present only when what is shown changed (signature), the window was exposed or resized   |
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/host.hpp"
#include "platform/sdl/desktop_services.hpp"
#include "platform/sdl/layout.hpp"

namespace Quillmark::Platform::Sdl {

struct WindowOptions {
  int width = 1280, height = 800;
  bool fullscreen = false;
  int audioBufferFrames = 256;
  bool ads = true;
  std::string snapshotFile;  // F12 writes what the window shows there as PNG; empty: F12 does nothing
  // For measurements: called once, right after the first frame showing the scene is presented.
  std::function<void()> onFirstScenePresented;
  // For measurements: sees every block the audio callback renders, on the audio thread (must not block).
  void (*renderObserver)(const float* interleavedStereo, int frames, void* context) = nullptr;
  void* renderObserverContext = nullptr;
};

class AudioDevice;
class Painter;

class Window {
 public:
  // Opens the window and presents a first frame at once, before the app loads anything. Check ok().
  Window(const WindowOptions& options, std::filesystem::path assetsRoot);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  // What the host is built with.
  Services services() { return {&settings_, &app_, &ads_}; }

  // A computer key went down (repeat ignored) or up; true when it was used and is not to reach the host.
  using KeyHook = std::function<bool(std::string_view key, bool down)>;
  // Runs until the app quits or the window is closed.
  void Run(Host& host, KeyHook keys);

 private:
  void Handle(const SDL_Event& e, Host& host);
  void Queue(Host& host, InputEvent::Kind kind, Vec2 windowPoint, int touchId = 0);
  void LiftMouse(Host& host);
  void LiftEverything(Host& host);
  void Draw(Host& host);
  void WriteSnapshot();
  LayoutTransform Layout() const;
  SDL_Rect BannerRect() const;
  SDL_Rect CloseRect() const;

  WindowOptions options_;
  std::filesystem::path assets_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<AudioDevice> audio_;
  CallLog calls_{[] { return int64_t{0}; }};
  RecordingSettings settings_{calls_};
  DesktopAppServices app_;
  HouseAdService ads_;

  KeyHook keys_;
  bool closed_ = false;
  bool dirty_ = true;
  bool inputArrived_ = false;
  bool snapshotWanted_ = false;
  int width_ = 0, height_ = 0;
  bool mouseHeld_ = false;
  Vec2 mouseAt_{};
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
  std::set<std::string> keysHeld_;
};

}  // namespace Quillmark::Platform::Sdl
