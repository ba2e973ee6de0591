#include "platform/sdl/window.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/sdl/audio_device.hpp"
#include "platform/sdl/painter.hpp"

namespace Quillmark::Platform::Sdl {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
// Frames still stepped after the last task or voice ends, so finished voices are cleared before sleeping.
constexpr int kTrailingFrames = 4;
// Silence and no input for this long lets the sound device go (AudioDevice::Suspend).
constexpr double kQuietSecondsBeforeSuspend = 3;

// Letters by where the key lies, not by what the layout prints on it, so the home row plays the keyboard on any
// layout; other keys by what they mean.
std::string KeyName(const SDL_Keysym& keysym) {
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z)
    return std::string(1, static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A)));
  const SDL_Keycode key = keysym.sym;
  switch (key) {
    case SDLK_ESCAPE: return "escape";
    case SDLK_AC_BACK: return "back";
    case SDLK_SPACE: return "space";
    default: break;
  }
  std::string name = SDL_GetKeyName(key);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace

Window::Window(const WindowOptions& options, std::filesystem::path assetsRoot)
    : options_(options), assets_(std::move(assetsRoot)), ads_(options.ads) {
  // A touch must not also arrive as a mouse click, or one tap would act twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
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
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "tunelet: cannot draw in the window: %s\n", SDL_GetError());
    return;
  }
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  // The first frame goes up before any art or sound is loaded: the window is there at once.
  SDL_SetRenderDrawColor(renderer_, kBackgroundColor.r, kBackgroundColor.g, kBackgroundColor.b, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

Window::~Window() {
  audio_.reset();
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_EnableScreenSaver();
  SDL_Quit();
}

LayoutTransform Window::Layout() const {
  int top = 0, bottom = 0;
  if (ads_.bannerShown()) (ads_.bannerPosition() == BannerPosition::Top ? top : bottom) = BannerRect().h;
  return LayoutTransform::Fit(width_, height_, top, bottom);
}

SDL_Rect Window::BannerRect() const {
  // Like an adaptive banner: a tenth of the height, within what a thumb and an eye need.
  const int h = std::clamp(height_ / 10, 48, 160);
  const int y = ads_.bannerPosition() == BannerPosition::Top ? 0 : height_ - h;
  return {0, y, width_, h};
}

SDL_Rect Window::CloseRect() const {
  const int side = std::max(72, std::min(width_, height_) / 7);
  const int margin = side / 4;
  return {width_ - side - margin, margin, side, side};
}

void Window::Queue(Host& host, InputEvent::Kind kind, Vec2 windowPoint, int touchId) {
  InputEvent e;
  e.kind = kind;
  e.position = Layout().ToLayout(windowPoint);
  e.touchId = touchId;
  host.QueueEvent(std::move(e));
  inputArrived_ = true;
}

void Window::LiftMouse(Host& host) {
  if (mouseHeld_) Queue(host, InputEvent::Kind::MouseUp, mouseAt_);
  mouseHeld_ = false;
}

void Window::LiftEverything(Host& host) {
  for (const auto& [finger, id] : fingers_) Queue(host, InputEvent::Kind::TouchEnd, mouseAt_, id);
  fingers_.clear();
  LiftMouse(host);
  for (const std::string& key : keysHeld_)
    if (keys_) keys_(key, false);
  if (!keysHeld_.empty()) inputArrived_ = true;
  keysHeld_.clear();
}

void Window::Handle(const SDL_Event& e, Host& host) {
  using Kind = InputEvent::Kind;
  const bool overlay = ads_.interstitialShown();
  switch (e.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SDL_GetRendererOutputSize(renderer_, &width_, &height_);
          painter_->DropCaches();
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; break;
        // The mouse leaving takes only its own button: fingers and held keys still play.
        case SDL_WINDOWEVENT_LEAVE: LiftMouse(host); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: LiftEverything(host); break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouseAt_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      if (!overlay) Queue(host, Kind::MouseMove, mouseAt_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseAt_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (overlay) {
        if (down && Inside(CloseRect(), e.button.x, e.button.y)) {
          ads_.CloseInterstitial();
          dirty_ = true;
        }
        break;
      }
      if (down == mouseHeld_) break;
      mouseHeld_ = down;
      Queue(host, down ? Kind::MouseDown : Kind::MouseUp, mouseAt_);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Vec2 at{e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)};
      if (overlay) {
        if (e.type == SDL_FINGERDOWN && Inside(CloseRect(), static_cast<int>(at.x), static_cast<int>(at.y))) {
          ads_.CloseInterstitial();
          dirty_ = true;
        }
        break;
      }
      auto it = fingers_.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (it == fingers_.end()) it = fingers_.emplace(e.tfinger.fingerId, nextFinger_++).first;
        Queue(host, Kind::TouchBegin, at, it->second);
      } else if (it != fingers_.end()) {
        Queue(host, e.type == SDL_FINGERUP ? Kind::TouchEnd : Kind::TouchMove, at, it->second);
        if (e.type == SDL_FINGERUP) fingers_.erase(it);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      const SDL_Keycode code = e.key.keysym.sym;
      const bool down = e.type == SDL_KEYDOWN;
      if (down && code == SDLK_F11) {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      if (down && code == SDLK_F12 && !options_.snapshotFile.empty()) {
        snapshotWanted_ = true;
        dirty_ = true;
        break;
      }
      const std::string name = KeyName(e.key.keysym);
      if (down && keysHeld_.count(name)) break;  // a second down without an up is not a second press
      if (down && keys_ && keys_(name, true)) {
        keysHeld_.insert(name);
        inputArrived_ = true;
        break;
      }
      if (!down) {
        if (keysHeld_.erase(name) && keys_) {
          keys_(name, false);
          inputArrived_ = true;
        }
        break;
      }
      InputEvent k;
      k.kind = Kind::KeyDown;
      k.key = name;
      host.QueueEvent(std::move(k));
      inputArrived_ = true;
      break;
    }
    case SDL_AUDIODEVICEREMOVED:
      if (!e.adevice.iscapture && audio_) audio_->OnDeviceRemoved(e.adevice.which);
      break;
    default: break;
  }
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
  painter_->DrawScene(host.scene(), Layout());
  if (ads_.bannerShown()) {
    const SDL_Rect banner = BannerRect();
    painter_->DrawPicture("sprites/spHouseBanner", banner);
    painter_->DrawText("Tunelet - tap a key and make music!", static_cast<float>(banner.h) * 0.42f, {1, 1, 1, 1},
                       {banner.x + banner.h * 2, banner.y, banner.w - banner.h * 4, banner.h});
  }
  if (ads_.interstitialShown()) {
    const SDL_Rect all{0, 0, width_, height_};
    painter_->DrawPicture("sprites/spHouseInterstitial", all);
    painter_->DrawText("Tunelet", static_cast<float>(height_) * 0.16f, {1, 1, 1, 1},
                       {0, height_ / 8, width_, height_ / 4});
    painter_->DrawText("Music for little hands", static_cast<float>(height_) * 0.07f, {0.2f, 0.15f, 0.4f, 1},
                       {0, height_ * 3 / 8, width_, height_ / 8});
    painter_->DrawPicture("sprites/spCloseButton", CloseRect());
  }
  if (snapshotWanted_) {
    snapshotWanted_ = false;
    WriteSnapshot();
  }
  SDL_RenderPresent(renderer_);
}

void Window::Run(Host& host, KeyHook keys) {
  if (!ok()) return;
  keys_ = std::move(keys);
  painter_ = std::make_unique<Painter>(renderer_, assets_);
  audio_ = std::make_unique<AudioDevice>(host.mixer(), options_.audioBufferFrames, options_.renderObserver,
                                         options_.renderObserverContext);

  uint64_t shown = 0;
  bool adWasShown = false;
  int trailing = kTrailingFrames;
  const Uint64 perSecond = SDL_GetPerformanceFrequency();
  const auto frameTicks = static_cast<Uint64>(static_cast<double>(perSecond) * kFrameSeconds);
  Uint64 lastStep = SDL_GetPerformanceCounter();
  Uint64 nextFrame = lastStep;
  Uint64 lastActive = lastStep;
  bool first = true;
  while (!closed_ && !app_.quitRequested()) {
    const bool working = host.scene().scheduler().Count() > 0 || host.mixer().PlayingCount() > 0;
    trailing = working ? kTrailingFrames : std::max(0, trailing - 1);
    const bool frameWanted = first || working || trailing > 0;
    if (working) audio_->Resume();
    SDL_Event e;
    int got = 0;
    const Uint64 before = SDL_GetPerformanceCounter();
    const Uint64 suspendAt = lastActive + static_cast<Uint64>(kQuietSecondsBeforeSuspend * perSecond);
    if (frameWanted) {
      const int waitMs = before >= nextFrame ? 0 : static_cast<int>((nextFrame - before) * 1000 / perSecond);
      got = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) : SDL_PollEvent(&e);
    } else if (audio_->open() && !audio_->suspended()) {
      const int waitMs = before >= suspendAt ? 0 : static_cast<int>((suspendAt - before) * 1000 / perSecond) + 1;
      got = SDL_WaitEventTimeout(&e, waitMs);
      if (!got && SDL_GetPerformanceCounter() >= suspendAt) audio_->Suspend();
    } else {
      got = SDL_WaitEvent(&e);
    }
    inputArrived_ = false;
    if (got) {
      // Any sign of life takes the sound device back before the input is stepped, so its note is heard.
      if (audio_->suspended() && e.type != SDL_USEREVENT) audio_->Resume();
      Handle(e, host);
      while (SDL_PollEvent(&e)) Handle(e, host);
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    if (working || got) lastActive = now;
    // Input is stepped at once rather than at the next frame: the voice starts within one audio buffer.
    if (inputArrived_ || (frameWanted && now >= nextFrame)) {
      host.Step(kFrameSeconds);
      audio_->RenderSilently(static_cast<double>(now - lastStep) / static_cast<double>(perSecond));
      host.mixer().Collect();
      lastStep = now;
      nextFrame = now + frameTicks;
      first = false;
    }
    if (ads_.interstitialShown() != adWasShown) {
      adWasShown = ads_.interstitialShown();
      if (adWasShown) LiftEverything(host);
      dirty_ = true;
    }
    const uint64_t signature = Painter::Signature(host.scene(), Layout()) ^ (ads_.bannerShown() ? 1 : 0);
    if (dirty_ || signature != shown) {
      Draw(host);
      shown = signature;
      dirty_ = false;
      if (options_.onFirstScenePresented) std::exchange(options_.onFirstScenePresented, nullptr)();
    }
  }
  // Whatever is held goes up before the scene goes, so nothing is left sounding on the way out.
  LiftEverything(host);
  audio_.reset();
}

}  // namespace Quillmark::Platform::Sdl
