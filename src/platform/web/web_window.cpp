#include "platform/web/web_window.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/audio/audio_constants.hpp"
#include "platform/draw/painter.hpp"
#include "platform/draw/screen.hpp"

namespace Quillmark::Platform::Web {

namespace {

// clang-format off: the JavaScript inside goes to the compiler as it is written
EM_JS(int, PageWidth, (), { return window.innerWidth | 0; });
// clang-format on
// clang-format off
EM_JS(int, PageHeight, (), { return window.innerHeight | 0; });
// clang-format on

}  // namespace

WebWindow::WebWindow(const WebOptions& options, std::filesystem::path assetsRoot)
    : options_(options), assets_(std::move(assetsRoot)), ads_(options.ads, [this] { return Now(); }) {
  settings_.KeepIn(&store_);
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL hears keys on the whole page by default, so a child need not click the canvas first.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "tunelet: cannot use the page's canvas: %s\n", SDL_GetError());
    return;
  }
  // Resizable: SDL then keeps the canvas at the page's inner size, through every turn of the device.
  window_ =
      SDL_CreateWindow("Tunelet", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, std::max(PageWidth(), 320),
                       std::max(PageHeight(), 200), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::fprintf(stderr, "tunelet: cannot use the page's canvas: %s\n", SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "tunelet: cannot draw on the page's canvas: %s\n", SDL_GetError());
    return;
  }
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  SDL_SetRenderDrawColor(renderer_, Draw::kBackgroundColor.r, Draw::kBackgroundColor.g, Draw::kBackgroundColor.b,
                         255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  ads_.closeButtonHit = [this](const InputEvent& e) { return Frame().OnCloseButton(e.position); };
}

WebWindow::~WebWindow() {
  sound_.reset();
  painter_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

double WebWindow::Now() { return emscripten_get_now() / 1000.0; }

ScreenFrame WebWindow::Frame() const {
  return ScreenFrame::For(width_, height_, options_.ads,
                          ads_.bannerPosition() == BannerPosition::Top ? BannerEdge::Top : BannerEdge::Bottom);
}

AdsView WebWindow::Ads() const {
  AdsView ads;
  ads.on = options_.ads;
  ads.edge = ads_.bannerPosition() == BannerPosition::Top ? BannerEdge::Top : BannerEdge::Bottom;
  ads.banner = ads_.bannerShown();
  ads.interstitial = ads_.interstitialShown();
  return ads;
}

void WebWindow::Attach(Host& host) {
  if (!ok()) return;
  host_ = &host;
  SinkOptions sound;
  sound.mixer = &host.mixer();
  sound_ = OpenSoundOutput("", sound);
  painter_ = std::make_unique<Draw::Painter>(renderer_, assets_);
  ads_.Attach(host.modals());
  host.scene().SetSurface(Frame().layout.surface, Frame().WindowInLayout());
}

Vec2 WebWindow::MousePoint(int x, int y) const {
  // SDL gives the mouse in CSS pixels; the canvas has the device's pixels.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const float sx = w > 0 ? static_cast<float>(width_) / static_cast<float>(w) : 1;
  const float sy = h > 0 ? static_cast<float>(height_) / static_cast<float>(h) : 1;
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

void WebWindow::Queue(Host& host, InputEvent::Kind kind, Vec2 windowPoint, int touchId, std::string key) {
  InputEvent e;
  e.kind = kind;
  e.position = Frame().layout.ToLayout(windowPoint);
  e.touchId = touchId;
  e.key = std::move(key);
  e.time = Now();
  host.QueueEvent(std::move(e));
}

void WebWindow::LiftEverything(Host& host) { input_.LiftAll(Emitter(host)); }

void WebWindow::Handle(const SDL_Event& e, Host& host) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          SDL_GetRendererOutputSize(renderer_, &width_, &height_);
          host.scene().SetSurface(Frame().layout.surface, Frame().WindowInLayout());
          if (painter_) painter_->DropCaches();
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; break;
        case SDL_WINDOWEVENT_LEAVE: input_.MouseLeft(Emitter(host)); break;
        // Another tab, the app switcher, the screen going off: nothing may be left held.
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: LiftEverything(host); break;
        default: break;
      }
      break;
    default: {
      const auto cssToCanvas = [this](int x, int y) { return MousePoint(x, y); };
      input_.Translate(e, {static_cast<float>(width_), static_cast<float>(height_)}, cssToCanvas, Emitter(host));
      break;
    }
  }
}

void WebWindow::WaitEvents(double, Host& host) {
  // Never a wait: the browser calls again at the next animation frame or input.
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e, host);
}

const float* WebWindow::Render(int frames) {
  frames = std::clamp(frames, 0, kMaxRenderFrames);
  auto* sink = dynamic_cast<WorkletSink*>(sound_.get());
  if (host_ && sink && sink->sound() == WorkletSink::Sound::Script)
    host_->mixer().Render(block_.data(), frames);
  else
    std::fill(block_.begin(), block_.begin() + 2 * frames, 0.0f);
  return block_.data();
}

void WebWindow::SoundStarted(bool worklet) {
  if (auto* sink = dynamic_cast<WorkletSink*>(sound_.get()))
    sink->Started(worklet ? WorkletSink::Sound::Worklet : WorkletSink::Sound::Script);
}

void WebWindow::SoundRendered(const uint32_t* finished, int pairs, double retired) {
  if (auto* sink = dynamic_cast<WorkletSink*>(sound_.get())) sink->Heard(finished, pairs, retired);
}

void WebWindow::Present(Host& host) {
  if (!painter_) return;
  const LayoutTransform layout = Frame().layout;
  const uint64_t signature = Draw::Painter::Signature(host.scene(), layout) ^ (ads_.shownVersion() * 0x9e37u);
  if (!dirty_ && signature == shown_) return;
  Draw::DrawScreen(*painter_, host.scene(), Frame(), Ads());
  SDL_RenderPresent(renderer_);
  shown_ = signature;
  dirty_ = false;
}

}  // namespace Quillmark::Platform::Web
