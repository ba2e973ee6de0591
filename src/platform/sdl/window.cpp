#include "platform/sdl/window.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"

namespace Quillmark::Platform::Sdl {

Window::Window(const WindowOptions& options, std::filesystem::path assetsRoot)
    : options_(options),
      assets_(std::move(assetsRoot)),
      perSecond_(SDL_GetPerformanceFrequency()),
      ads_(options.ads, [this] { return Now(); }) {
  const std::filesystem::path settings =
      options_.settingsFile.empty() ? SettingsFile::DefaultPath() : std::filesystem::path(options_.settingsFile);
  if (settings.empty()) {
    std::fprintf(stderr, "tunelet: no home folder for the settings; they last only for this run\n");
  } else {
    settingsFile_ = std::make_unique<SettingsFile>(settings);
    settings_.KeepIn(settingsFile_.get());
  }
  // A touch must not also arrive as a mouse click, or one tap would act twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // The close button comes as a request the app may refuse (the child lock); a quit from SDL is then only a
  // signal's (SIGINT, SIGTERM: a grown-up at a terminal), which ends the run at once.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "tunelet: cannot open a window: %s\n", SDL_GetError());
    return;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Tunelet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, flags);
  if (!window_) {
    std::fprintf(stderr, "tunelet: cannot open a window: %s\n", SDL_GetError());
    return;
  }
  SDL_SetWindowMinimumSize(window_, 320, 200);
  // No vsync: a present that waits for the display would hold back the next touch. Frames are paced by the
  // driver and drawn only when something changed.
  if (options_.renderer == Renderer::Accelerated)
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // Software draws into the window system's own framebuffer, not a GL texture: no GL driver is loaded.
  if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "tunelet: cannot draw in the window: %s\n", SDL_GetError());
    return;
  }
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  // The first frame goes up before any art or sound is loaded: the window is there at once.
  SDL_SetRenderDrawColor(renderer_, Draw::kBackgroundColor.r, Draw::kBackgroundColor.g, Draw::kBackgroundColor.b,
                         255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  ads_.closeButtonHit = [this](const InputEvent& e) { return Frame().OnCloseButton(e.position); };
}

Window::~Window() {
  sound_.reset();
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_EnableScreenSaver();
  SDL_Quit();
}

std::string Window::rendererName() const {
  SDL_RendererInfo info{};
  return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "";
}

double Window::Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(perSecond_); }

ScreenFrame Window::Frame() const {
  // The banner's strip is kept from the start while ads are on, so nothing moves when the banner comes.
  return ScreenFrame::For(width_, height_, options_.ads,
                          ads_.bannerPosition() == BannerPosition::Top ? BannerEdge::Top : BannerEdge::Bottom);
}

LayoutTransform Window::Layout() const { return Frame().layout; }

void Window::Queue(Host& host, InputEvent::Kind kind, Vec2 windowPoint, int touchId, std::string key) {
  InputEvent e;
  e.kind = kind;
  e.position = Layout().ToLayout(windowPoint);
  e.touchId = touchId;
  e.key = std::move(key);
  e.time = Now();
  host.QueueEvent(std::move(e));
}

void Window::LiftEverything(Host& host) { input_.LiftAll(Emitter(host)); }

void Window::Handle(const SDL_Event& e, Host& host) {
  using Kind = InputEvent::Kind;
  switch (e.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SDL_GetRendererOutputSize(renderer_, &width_, &height_);
          host.scene().SetSurface(Frame().layout.surface, Frame().WindowInLayout());
          if (painter_) painter_->DropCaches();
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; break;
        case SDL_WINDOWEVENT_CLOSE: Queue(host, Kind::CloseRequest, input_.mouseAt()); break;
        case SDL_WINDOWEVENT_LEAVE: input_.MouseLeft(Emitter(host)); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: LiftEverything(host); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      // The window's own keys; everything else is the app's, through the frame's input phase.
      const SDL_Keycode code = e.key.keysym.sym;
      if (code == SDLK_F11) {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      if (code == SDLK_F12 && !options_.snapshotFile.empty()) {
        snapshotWanted_ = true;
        dirty_ = true;
        break;
      }
      Translate(e, host);
      break;
    }
    default: Translate(e, host); break;
  }
}

void Window::Translate(const SDL_Event& e, Host& host) {
  const auto pixels = [](int x, int y) { return Vec2{static_cast<float>(x), static_cast<float>(y)}; };
  input_.Translate(e, {static_cast<float>(width_), static_cast<float>(height_)}, pixels, Emitter(host));
}

void Window::EvictIdle() {
  evictAt_ = kNoDeadline;
  if (!painter_) return;
  painter_->Evict(1);
  Draw::ReturnFreedMemory();
  idleEvictions_.store(idleEvictions_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void Window::WaitEvents(double deadline, Host& host) {
  // A rest long enough lets go of what is no longer shown; the one wake-up for it comes after the last draw.
  const bool evictFirst = evictAt_ < deadline;
  if (evictFirst) deadline = evictAt_;
  SDL_Event e;
  int got = 0;
  if (std::isinf(deadline)) {
    got = SDL_WaitEvent(&e);
  } else {
    // Rounded up: waking a little early would only turn the loop once more for nothing.
    const double ms = std::ceil((deadline - Now()) * 1000);
    got = ms >= 1 ? SDL_WaitEventTimeout(&e, static_cast<int>(std::min(ms, 1e6))) : SDL_PollEvent(&e);
  }
  if (!got) {
    if (evictFirst && Now() >= evictAt_) EvictIdle();
    return;
  }
  Handle(e, host);
  while (SDL_PollEvent(&e)) Handle(e, host);
}

void Window::WriteSnapshot() {
  // Read back before presenting: afterwards the back buffer's contents are undefined.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  const char* file = options_.snapshotFile.c_str();
  if (!s || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0 ||
      IMG_SavePNG(s, file) != 0)
    std::fprintf(stderr, "tunelet: cannot write %s: %s\n", file, SDL_GetError());
  if (s) SDL_FreeSurface(s);
}

void Window::Draw(Host& host) {
  const double started = Now();
  AdsView ads;
  ads.on = options_.ads;
  ads.edge = ads_.bannerPosition() == BannerPosition::Top ? BannerEdge::Top : BannerEdge::Bottom;
  ads.banner = ads_.bannerShown();
  ads.interstitial = ads_.interstitialShown();
  Draw::DrawScreen(*painter_, host.scene(), Frame(), ads);
  if (snapshotWanted_) {
    snapshotWanted_ = false;
    WriteSnapshot();
  }
  SDL_RenderPresent(renderer_);
  lastDrawNs_.store(std::llround((Now() - started) * 1e9), std::memory_order_relaxed);
  painter_->Evict(kKeepUnusedDraws);
  evictAt_ = Now() + kIdleEvictSeconds;
}

void Window::Present(Host& host) {
  frames_.store(host.clock().frame + 1, std::memory_order_relaxed);
  if (!painter_) return;
  const uint64_t signature = Draw::Painter::Signature(host.scene(), Layout()) ^ (ads_.shownVersion() * 0x9e37u);
  if (!dirty_ && signature == shown_) return;
  Draw(host);
  shown_ = signature;
  dirty_ = false;
  if (options_.onFirstScenePresented) std::exchange(options_.onFirstScenePresented, nullptr)();
}

bool Window::QuitRequested() {
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void Window::Attach(Host& host) {
  if (!ok() || QuitRequested()) {
    closed_ = true;
    return;
  }
  painter_ = std::make_unique<Draw::Painter>(renderer_, assets_);
  painter_->SetRasterWorkers(options_.rasterWorkers);
  // A start at a size seen before reads its pictures instead of rasterising them.
  painter_->UsePictureCache(Draw::PictureCache::DefaultFolder());
  SinkOptions sound;
  sound.mixer = &host.mixer();
  sound.bufferFrames = options_.audioBufferFrames;
  sound.rest = options_.audioRest;
  sound.observer = options_.renderObserver;
  sound_ = OpenSoundOutput(options_.audioSink, sound);
  ads_.Attach(host.modals());
  host.scene().SetSurface(Frame().layout.surface, Frame().WindowInLayout());
}

}  // namespace Quillmark::Platform::Sdl
