#include "platform/web/web_window.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/audio/audio_constants.hpp"
#include "platform/draw/painter.hpp"
#include "platform/web/canvas_point.hpp"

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
    : assets_(std::move(assetsRoot)),
      ads_(options.ads, [this] { return Now(); }),
      screen_(options.ads, ads_, [this] { return Now(); }) {
  settings_.KeepIn(&store_);
  // SDL hears keys on the whole page by default, so a child need not click the canvas first. Resizable: SDL then
  // keeps the canvas at the page's inner size, through every turn of the device.
  Sdl::ScreenOpening opening{.cannotOpen = "use the page's canvas", .cannotDraw = "draw on the page's canvas"};
  opening.width = std::max(PageWidth(), Sdl::kMinWindowWidth);
  opening.height = std::max(PageHeight(), Sdl::kMinWindowHeight);
  opening.flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  screen_.Open(opening);
}

WebWindow::~WebWindow() {
  sound_.reset();
  screen_.Close();
  SDL_Quit();
}

double WebWindow::Now() { return emscripten_get_now() / 1000.0; }

void WebWindow::Attach(Host& host) {
  if (!ok()) return;
  host_ = &host;
  SinkOptions sound;
  sound.mixer = &host.mixer();
  sound_ = OpenSoundOutput("", sound);
  // The first frame's pictures come rasterised with the page's data for the common phone and tablet screens; on
  // any other, the nearest of them stands in, stretched, for a frame, while each is rasterised at its own size.
  screen_.MakePainter(assets_).UsePictureCache({}, assets_ / Draw::kShippedPictures, true);
  ads_.Attach(host.modals());
  screen_.KeepSceneTold(host);
}

Vec2 WebWindow::MousePoint(int x, int y) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(screen_.window(), &w, &h);
  return CanvasPoint(x, y, w, h, screen_.width(), screen_.height());
}

void WebWindow::Handle(const SDL_Event& e, Host& host) {
  if (e.type == SDL_WINDOWEVENT) {
    screen_.HandleWindowEvent(e.window, host);
    return;
  }
  screen_.Translate(e, host, [this](int x, int y) { return MousePoint(x, y); });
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
  // A frame that showed stand-ins is followed at once by one with the pictures' own rasters.
  if (!screen_.painter() || (!screen_.NeedsDraw(host.scene()) && !screen_.painter()->ShowsStandIns())) return;
  screen_.DrawScene(host.scene());
  screen_.Present();
  screen_.Drawn();
}

}  // namespace Quillmark::Platform::Web
