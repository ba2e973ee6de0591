// The tunelet page's program: the one scene on the web backend, turned by the browser's animation frames, with
// the hooks the page calls: a turn at once after an input, the worklet's blocks, the start of sound, and the
// automation dump (the same JSON the headless program writes).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <sstream>
#include <string>

#include "cli/dump.hpp"
#include "platform/web/web_window.hpp"
#include "scene/tunelet_scene.hpp"

namespace {

using namespace Quillmark;

struct Page {
  std::unique_ptr<Platform::Web::WebWindow> window;
  std::unique_ptr<Platform::Host> host;
  Tunelet::SceneRefs refs;
  std::string dump;
};

Page* page = nullptr;

// clang-format off: the JavaScript inside goes to the compiler as it is written
EM_JS(int, PageWantsAds, (), { return new URLSearchParams(window.location.search).has("noads") ? 0 : 1; });
// clang-format on
// clang-format off
EM_JS(int, PageAudioBuffer, (), { return (Module.tuneletSound && Module.tuneletSound.bufferFrames) || 1024; });
// clang-format on
// clang-format off
EM_JS(void, PageReady, (), {
  if (Module.onTuneletReady) Module.onTuneletReady();
});
// clang-format on

EM_BOOL OnAnimationFrame(double, void*) {
  page->window->Turn();
  return EM_TRUE;
}

}  // namespace

extern "C" {

// The page calls this right after an input event, so the press is heard without waiting for the next frame.
EMSCRIPTEN_KEEPALIVE void tunelet_web_turn() {
  if (page) page->window->Turn();
}

EMSCRIPTEN_KEEPALIVE const float* tunelet_web_render(int frames) {
  static float silence[2 * Platform::Web::WebWindow::kMaxRenderFrames] = {};
  return page ? page->window->Render(frames) : silence;
}

EMSCRIPTEN_KEEPALIVE void tunelet_web_sound_started() {
  if (page) page->window->SoundStarted();
}

EMSCRIPTEN_KEEPALIVE const char* tunelet_web_dump() {
  if (!page) return "null";
  std::ostringstream out;
  Tunelet::Cli::DumpSources sources{*page->host, page->window->calls(), page->window->storedSettings(),
                                    page->window->consent()};
  Tunelet::Cli::WriteDump(out, sources, page->refs, page->window->Frame(), page->window->Ads());
  page->dump = out.str();
  return page->dump.c_str();
}

}  // extern "C"

int main() {
  Platform::Web::WebOptions options;
  options.ads = PageWantsAds() != 0;
  options.audioBufferFrames = PageAudioBuffer();
  page = new Page;  // lives as long as the page
  page->window = std::make_unique<Platform::Web::WebWindow>(options, "/assets");
  if (!page->window->ok()) return 2;
  page->host = std::make_unique<Platform::Host>(page->window->services(), "/assets",
                                                static_cast<uint64_t>(emscripten_get_now() * 1000));
  page->refs = Tunelet::BuildScene(*page->host);
  page->window->Start(*page->host);
  page->window->Turn();  // the first frame, drawn before the page hears of it
  PageReady();
  emscripten_request_animation_frame_loop(&OnAnimationFrame, nullptr);
  return 0;
}
