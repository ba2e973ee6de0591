// What a frame of the window costs to draw (SDL's software renderer, offscreen, 1280 x 800): the scene at rest,
// with the information panel in the middle of its slide, and with a dialog fading in. A window frame at rest
// draws nothing at all (nothing shown changed), so the cost of a moving frame over an idle one is the draw.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/draw/painter.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"

namespace {

using namespace Quillmark;

constexpr int kWidth = 1280, kHeight = 800;

struct Stage {
  Platform::HeadlessHost headless{TUNELET_BENCH_ASSETS, 1, 1.0 / 60};
  Tunelet::SceneRefs refs = Tunelet::BuildScene(headless.host());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<Platform::Draw::Painter> painter =
      std::make_unique<Platform::Draw::Painter>(renderer, TUNELET_BENCH_ASSETS);
  ~Stage() {
    painter.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) headless.StepFrame();
  }
  void Click(const char* name) {
    const auto at = headless.host().scene().Find(name)->WorldRect().Centre();
    for (auto kind : {Platform::InputEvent::Kind::MouseDown, Platform::InputEvent::Kind::MouseUp}) {
      Platform::InputEvent e;
      e.kind = kind;
      e.position = at;
      headless.host().QueueEvent(e);
      Frames(1);
    }
  }
  void Draw(benchmark::State& state) {
    const auto layout = Platform::LayoutTransform::Fit(kWidth, kHeight);
    painter->DrawScene(headless.host().scene(), layout);  // rasterised once, as the window's caches would be
    for (auto _ : state) {
      painter->DrawScene(headless.host().scene(), layout);
      SDL_RenderFlush(renderer);
    }
  }
};

void BM_DrawAtRest(benchmark::State& state) {
  Stage s;
  s.Frames(2);
  s.Draw(state);
}

void BM_DrawInfoPanelSliding(benchmark::State& state) {
  Stage s;
  s.Frames(2);
  s.Click("infoBtn");
  s.Frames(3);  // part of the way in: the panel is drawn where its move has got to
  s.Draw(state);
}

void BM_DrawDialogFadingIn(benchmark::State& state) {
  Stage s;
  s.Frames(2);
  s.Click("infoBtn");
  s.Frames(30);
  s.Click("privacyBtn");
  s.Click("privacyPolicyLink");
  s.Frames(2);
  s.Draw(state);
}

BENCHMARK(BM_DrawAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawInfoPanelSliding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawDialogFadingIn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
