#include "platform/sdl/window.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/draw/painter.hpp"

namespace Quillmark::Platform::Sdl {

Window::Window(const WindowOptions& options, std::filesystem::path assetsRoot)
    : options_(options),
      assets_(std::move(assetsRoot)),
      perSecond_(SDL_GetPerformanceFrequency()),
      ads_(options.ads, [this] { return Now(); }),
      screen_(options.ads, ads_, [this] { return Now(); }) {
  const std::filesystem::path settings =
      options_.settingsFile.empty() ? SettingsFile::DefaultPath() : std::filesystem::path(options_.settingsFile);
  if (settings.empty()) {
    std::fprintf(stderr, "tunelet: no home folder for the settings; they last only for this run\n");
  } else {
    settingsFile_ = std::make_unique<SettingsFile>(settings);
    settings_.KeepIn(settingsFile_.get());
  }
  // The first frame's textures take about a window's pixels: their memory is mapped in on a thread of its own
  // while the window opens, which mostly waits on the window system. A GPU's renderer keeps its textures
  // elsewhere, so for it the heap is left as it is.
  if (options_.renderer == Renderer::Software)
    heapWarmer_ = std::thread(Draw::WarmHeapFor, size_t{4} * static_cast<size_t>(std::max(options_.width, 1)) *
                                                     static_cast<size_t>(std::max(options_.height, 1)));
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // The close button comes as a request the app may refuse (the child lock); a quit from SDL is then only a
  // signal's (SIGINT, SIGTERM: a grown-up at a terminal), which ends the run at once.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  ScreenOpening opening{.cannotOpen = "open a window", .cannotDraw = "draw in the window"};
  opening.x = opening.y = SDL_WINDOWPOS_CENTERED;
  opening.width = options_.width;
  opening.height = options_.height;
  opening.fitToDisplay = options_.fitToDisplay;
  if (options_.fullscreen) opening.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  opening.keepMinimumSize = true;
  opening.accelerated = options_.renderer == Renderer::Accelerated;
  opening.softwareWithoutGl = true;
  screen_.Open(opening);
}

Window::~Window() {
  if (heapWarmer_.joinable()) heapWarmer_.join();
  sound_.reset();
  screen_.Close();
  SDL_EnableScreenSaver();
  SDL_Quit();
}

std::string Window::rendererName() const {
  SDL_RendererInfo info{};
  return screen_.renderer() && SDL_GetRendererInfo(screen_.renderer(), &info) == 0 && info.name ? info.name : "";
}

double Window::Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(perSecond_); }

void Window::Handle(const SDL_Event& e, Host& host) {
  using Kind = InputEvent::Kind;
  switch (e.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      if (screen_.HandleWindowEvent(e.window, host)) break;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) screen_.Queue(host, Kind::CloseRequest, screen_.mouseAt());
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      // The window's own keys; everything else is the app's, through the frame's input phase.
      const SDL_Keycode code = e.key.keysym.sym;
      if (code == SDLK_F11) {
        const bool full = SDL_GetWindowFlags(screen_.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(screen_.window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      if (code == SDLK_F12 && !options_.snapshotFile.empty()) {
        snapshotWanted_ = true;
        screen_.MarkDirty();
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
  screen_.Translate(e, host, pixels);
}

void Window::EvictIdle() {
  evictAt_ = kNoDeadline;
  if (!screen_.painter()) return;
  screen_.painter()->Evict(1);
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
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, screen_.width(), screen_.height(), 32, SDL_PIXELFORMAT_ARGB8888);
  const char* file = options_.snapshotFile.c_str();
  if (!s || SDL_RenderReadPixels(screen_.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0 ||
      IMG_SavePNG(s, file) != 0)
    std::fprintf(stderr, "tunelet: cannot write %s: %s\n", file, SDL_GetError());
  if (s) SDL_FreeSurface(s);
}

void Window::Draw(Host& host) {
  const double started = Now();
  screen_.DrawScene(host.scene());
  if (snapshotWanted_) {
    snapshotWanted_ = false;
    WriteSnapshot();
  }
  screen_.Present();
  const double took = Now() - started;
  lastDrawNs_.store(std::llround(took * 1e9), std::memory_order_relaxed);
  if (options_.onDrawn) options_.onDrawn(took);
  screen_.painter()->Evict(kKeepUnusedDraws);
  evictAt_ = Now() + kIdleEvictSeconds;
}

void Window::Present(Host& host) {
  frames_.store(host.clock().frame + 1, std::memory_order_relaxed);
  if (!screen_.painter() || !screen_.NeedsDraw(host.scene())) return;
  Draw(host);
  screen_.Drawn();
  if (options_.onFirstScenePresented) std::exchange(options_.onFirstScenePresented, nullptr)();
}

bool Window::QuitRequested() {
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void Window::Attach(Host& host) {
  if (heapWarmer_.joinable()) heapWarmer_.join();
  if (!ok() || QuitRequested()) {
    closed_ = true;
    return;
  }
  Draw::Painter& painter = screen_.MakePainter(assets_);
  painter.SetRasterWorkers(options_.rasterWorkers);
  if (!options_.drawInParts) painter.SetDamageDrawing(false);
  // A start at a size seen before reads its pictures instead of rasterising them; a first run at a common size
  // reads those the build rasterised, shipped with the assets.
  painter.UsePictureCache(Draw::PictureCache::DefaultFolder(), assets_ / Draw::kShippedPictures);
  SinkOptions sound;
  sound.mixer = &host.mixer();
  sound.bufferFrames = options_.audioBufferFrames;
  sound.rest = options_.audioRest;
  sound.observer = options_.renderObserver;
  sound_ = OpenSoundOutput(options_.audioSink, sound);
  ads_.Attach(host.modals());
  screen_.KeepSceneTold(host);
}

}  // namespace Quillmark::Platform::Sdl
