#include "platform/sdl_screen/sdl_screen.hpp"

#include <cstdio>

#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"

namespace Quillmark::Platform::Sdl {

namespace {

// The ads' version goes into the drawn screen's signature spread over many bits (by the high half of the
// golden-ratio hashing constant 0x9e3779b9), so one more version never cancels a low bit of the scene's own
// signature and leaves the sum unchanged.
constexpr uint64_t kAdsVersionSpread = 0x9e37u;

}  // namespace

SdlScreen::SdlScreen(bool adsOn, HouseAdService& ads, std::function<double()> now)
    : adsOn_(adsOn), ads_(ads), now_(std::move(now)) {}

SdlScreen::~SdlScreen() { Close(); }

bool SdlScreen::Open(const ScreenOpening& opening) {
  // A touch must not also arrive as a mouse click, or one tap would act twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "tunelet: cannot %s: %s\n", opening.cannotOpen, SDL_GetError());
    return false;
  }
  WindowSize size{opening.width, opening.height};
  if (SDL_Rect usable{}; opening.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0)
    size = FitToDisplay(size.width, size.height, usable.w, usable.h);
  window_ = SDL_CreateWindow("Tunelet", opening.x, opening.y, size.width, size.height, opening.flags);
  if (!window_) {
    std::fprintf(stderr, "tunelet: cannot %s: %s\n", opening.cannotOpen, SDL_GetError());
    return false;
  }
  if (opening.keepMinimumSize) SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
  // No vsync: a present that waits for the display would hold back the next touch. Frames are paced by the
  // driver and drawn only when something changed.
  if (opening.accelerated) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_ && opening.softwareWithoutGl) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "tunelet: cannot %s: %s\n", opening.cannotDraw, SDL_GetError());
    return false;
  }
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  // The first frame goes up before any art or sound is loaded: the screen is there at once.
  SDL_SetRenderDrawColor(renderer_, Draw::kBackgroundColor.r, Draw::kBackgroundColor.g, Draw::kBackgroundColor.b,
                         255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  ads_.closeButtonHit = [this](const InputEvent& e) { return Frame().OnCloseButton(e.position); };
  return true;
}

void SdlScreen::Close() {
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
}

Draw::Painter& SdlScreen::MakePainter(const std::filesystem::path& assets) {
  painter_ = std::make_unique<Draw::Painter>(renderer_, assets);
  return *painter_;
}

ScreenFrame SdlScreen::Frame() const {
  return ScreenFrame::For(width_, height_, adsOn_ && ads_.adsWanted(),
                          ads_.bannerPosition() == BannerPosition::Top ? BannerEdge::Top : BannerEdge::Bottom);
}

AdsView SdlScreen::Ads() const {
  AdsView ads;
  ads.on = adsOn_ && ads_.adsWanted();
  ads.edge = ads_.bannerPosition() == BannerPosition::Top ? BannerEdge::Top : BannerEdge::Bottom;
  ads.banner = ads_.bannerShown();
  ads.interstitial = ads_.interstitialShown();
  return ads;
}

void SdlScreen::TellScene(Host& host) const {
  const ScreenFrame frame = Frame();
  host.scene().SetSurface(frame.layout.surface, frame.WindowInLayout());
}

void SdlScreen::KeepSceneTold(Host& host) {
  ads_.onWantedChanged = [this, &host] {
    TellScene(host);
    dirty_ = true;
  };
  TellScene(host);
}

void SdlScreen::Queue(Host& host, InputEvent::Kind kind, Vec2 windowPoint, int touchId, std::string key) {
  InputEvent e;
  e.kind = kind;
  e.position = Frame().layout.ToLayout(windowPoint);
  e.touchId = touchId;
  e.key = std::move(key);
  e.time = now_();
  host.QueueEvent(std::move(e));
}

bool SdlScreen::HandleWindowEvent(const SDL_WindowEvent& e, Host& host) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      SDL_GetRendererOutputSize(renderer_, &width_, &height_);
      TellScene(host);
      if (painter_) painter_->DropCaches();
      dirty_ = true;
      return true;
    case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; return true;
    case SDL_WINDOWEVENT_LEAVE: input_.MouseLeft(Emitter(host)); return true;
    // Another window or tab, the app switcher, the screen going off: nothing may be left held.
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: LiftEverything(host); return true;
    default: return false;
  }
}

bool SdlScreen::NeedsDraw(const Scene& scene) {
  wanted_ = Draw::Painter::Signature(scene, Frame().layout) ^ (ads_.shownVersion() * kAdsVersionSpread);
  return dirty_ || wanted_ != shown_;
}

void SdlScreen::Drawn() {
  shown_ = wanted_;
  dirty_ = false;
}

void SdlScreen::DrawScene(const Scene& scene) {
  if (dirty_) painter_->DrawWholeNext();
  Draw::DrawScreen(*painter_, scene, Frame(), Ads());
}

void SdlScreen::Present() {
  // The software renderer draws into the window's own surface: the window system is handed the parts that
  // changed, not the whole screen.
  if (painter_ && painter_->damageDrawing() && !painter_->DamagedWhole() && window_) {
    const std::vector<SDL_Rect>& rects = painter_->Damaged();
    if (rects.empty()) return;
    SDL_RenderFlush(renderer_);
    if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0) return;
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace Quillmark::Platform::Sdl
