// What the window (sdl/) and the page (web/) share of showing the scene through SDL: opening the SDL window and
// its renderer with a first frame at once, the screen's parts (ScreenFrame) and the ads' part of them, input
// turned into the host's events through the layout (pointer_input.hpp), the size, exposure, focus and mouse-leave
// events every SDL screen gets, and the redraw check that draws only when what is shown changed.
//
// A backend keeps one SdlScreen and adds only what is its own: its clock, how it waits, its keys and close, how
// the mouse's coordinates map to pixels, what it does around a draw.
//
// Window events: SDL sends SIZE_CHANGED after every RESIZED that changes the size (and a pixel ratio change on the
// page forces one), so the size is taken from SIZE_CHANGED alone.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/host.hpp"
#include "platform/house_ads.hpp"
#include "platform/layout.hpp"
#include "platform/sdl/window_options.hpp"
#include "platform/sdl_screen/pointer_input.hpp"

namespace Quillmark::Platform::Draw {
class Painter;
}

namespace Quillmark::Platform::Sdl {

// How a backend opens its SDL window.
struct ScreenOpening {
  const char* cannotOpen;  // the message's words when SDL or its window cannot be had: "cannot <this>: <why>"
  const char* cannotDraw;  // the same when no renderer can be made
  int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
  int width = 0, height = 0;
  bool fitToDisplay = false;  // the size shrinks to fit the display's usable area (FitToDisplay)
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  bool keepMinimumSize = false;  // the window system keeps the window at kMinWindowWidth x kMinWindowHeight or more
  bool accelerated = true;       // the GPU renderer first; software when it cannot be had
  // Software draws into the window system's own framebuffer, not a GL texture: no GL driver is loaded.
  bool softwareWithoutGl = false;
};

class SdlScreen {
 public:
  // `adsOn`: the banner's strip is kept and the ads drawn; `now`: the backend's clock, which events are stamped
  // with.
  SdlScreen(bool adsOn, HouseAdService& ads, std::function<double()> now);
  ~SdlScreen();
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  // Starts SDL's video, opens the window and presents a first frame of the background colour at once, before
  // anything is loaded. False, with one line on stderr, when it cannot.
  bool Open(const ScreenOpening& opening);
  // Lets go of the painter, the renderer and the window (SDL itself is the backend's to quit).
  void Close();
  bool ok() const { return renderer_ != nullptr; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The painter, made once the host is attached (it reads the host's pictures); null before.
  Draw::Painter& MakePainter(const std::filesystem::path& assets);
  Draw::Painter* painter() const { return painter_.get(); }

  // The screen's parts now: the banner's strip is kept from the start while ads are on, so nothing moves when
  // the banner comes.
  ScreenFrame Frame() const;
  AdsView Ads() const;
  // Tells the scene the surface and the whole window it is laid out in.
  void TellScene(Host& host) const;
  // Tells the scene now, and again whenever the ads' strip comes or goes (a grown-up's switch).
  void KeepSceneTold(Host& host);

  // Queues one event at `windowPoint` (window pixels), in layout pixels, stamped now.
  void Queue(Host& host, InputEvent::Kind kind, Vec2 windowPoint, int touchId = 0, std::string key = {});
  // What the shared input's events go through: Queue, for `host`.
  auto Emitter(Host& host) {
    return [this, &host](InputEvent::Kind kind, Vec2 at, int touchId, std::string key) {
      Queue(host, kind, at, touchId, std::move(key));
    };
  }
  // Everything held goes up at once (focus lost, hidden).
  void LiftEverything(Host& host) { input_.LiftAll(Emitter(host)); }
  Vec2 mouseAt() const { return input_.mouseAt(); }

  // The window events every SDL screen handles alike; false for those it leaves to the backend.
  bool HandleWindowEvent(const SDL_WindowEvent& e, Host& host);
  // A pointer or key event, with `mousePoint(x, y)` mapping SDL's mouse coordinates to window pixels.
  template <class MousePoint>
  void Translate(const SDL_Event& e, Host& host, const MousePoint& mousePoint) {
    input_.Translate(e, {static_cast<float>(width_), static_cast<float>(height_)}, mousePoint, Emitter(host));
  }

  // The redraw check: true when the scene or the ads show something other than what was drawn last, or the
  // screen was marked to be drawn whole; Drawn then records what went up.
  bool NeedsDraw(const Scene& scene);
  void Drawn();
  void MarkDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  // Draws the scene and the ads into the back buffer: only what changed since the last draw where the renderer
  // keeps its pixels (the painter's damage), all of it when the screen was marked to be drawn whole.
  void DrawScene(const Scene& scene);
  // Shows what DrawScene drew: only the rectangles that changed where the window system can take them.
  void Present();

 private:
  bool adsOn_;
  HouseAdService& ads_;
  std::function<double()> now_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Draw::Painter> painter_;
  int width_ = 0, height_ = 0;
  bool dirty_ = true;
  uint64_t shown_ = 0, wanted_ = 0;
  PointerInput input_;
};

}  // namespace Quillmark::Platform::Sdl
