// What a frame of the window costs to draw (SDL's software renderer, offscreen, 1280 x 800): the scene at rest,
// with the information panel in the middle of its slide, and with a dialog fading in. A window frame at rest
// draws nothing at all (nothing shown changed), so the cost of a moving frame over an idle one is the draw.
//
// The feedback of Learn A Tune (the lit key's pulse, the confetti at the end of a tune) is drawn frame after frame
// as the clock moves on: each iteration steps the scene one frame (not timed) and times its draw; the median of
// those draws ("median_ms") is set against the same scene drawn the same way with everything still.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/songs_data.hpp"
#include "platform/draw/painter.hpp"
#include "platform/flourish.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/celebration.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"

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
  // Every draw here is the whole frame: the same frame drawn again changes nothing, and drawn in parts would
  // draw nothing (the window bench's `motion` measures drawing only what changed).
  Stage() { painter->SetDamageDrawing(false); }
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
  // Steps a frame, runs `between` (untimed), then times the draw; reports the median draw.
  template <class Between>
  void DrawMoving(benchmark::State& state, Between between) {
    const auto layout = Platform::LayoutTransform::Fit(kWidth, kHeight);
    painter->DrawScene(headless.host().scene(), layout);
    std::vector<double> ms;
    for (auto _ : state) {
      Frames(1);
      between();
      const auto t0 = std::chrono::steady_clock::now();
      painter->DrawScene(headless.host().scene(), layout);
      SDL_RenderFlush(renderer);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
      state.SetIterationTime(took.count());
      ms.push_back(took.count() * 1000);
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<long>(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  }
  Platform::Flourish& Flourish(const std::string& name) {
    return *headless.host().scene().Find(name)->GetComponent<Platform::Flourish>();
  }
  // Learn A Tune with Happy Birthday chosen: its first key lit and pulsing.
  void ChooseATune() {
    Frames(2);
    Click("songplayBtn");
    Click("ButtonHappyBirthday");
    Frames(2);
  }
  // Plays the chosen tune to its end: the confetti has just begun.
  void FinishTheTune() {
    const auto& song = *Tunelet::Data::SongsData::CurrentSong;
    while (refs.panelSongs->SongPlayptr < static_cast<int32_t>(song.size()) || !refs.panelSongs->stepthru) {
      const auto* key =
          Tunelet::UI::PanelNotes::KeyFor(song[static_cast<size_t>(refs.panelSongs->SongPlayptr - 1)]);
      Click(("note" + std::string(key->stem)).c_str());
    }
    Frames(1);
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

// The lit key still (its pulse stopped), against the same key pulsing.
void BM_DrawTuneWaitingStill(benchmark::State& state) {
  Stage s;
  s.ChooseATune();
  s.Flourish("noteC1").Stop();
  s.DrawMoving(state, [] {});
}

void BM_DrawLitKeyPulsing(benchmark::State& state) {
  Stage s;
  s.ChooseATune();
  s.DrawMoving(state, [] {});
}

// A finished tune once its confetti and the tune buttons' pulse are over, against the confetti flying (begun
// again whenever it ends, so every frame draws it).
void BM_DrawTuneEndedStill(benchmark::State& state) {
  Stage s;
  s.ChooseATune();
  s.FinishTheTune();
  s.Frames(4 * 60);
  s.DrawMoving(state, [] {});
}

void BM_DrawCelebration(benchmark::State& state) {
  Stage s;
  s.ChooseATune();
  s.FinishTheTune();
  Tunelet::UI::Celebration& celebration = *s.refs.panelSongs->celebration;
  s.DrawMoving(state, [&] {
    if (!celebration.Running()) celebration.Play();
  });
}

BENCHMARK(BM_DrawAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTuneWaitingStill)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawLitKeyPulsing)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTuneEndedStill)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCelebration)->UseManualTime()->Unit(benchmark::kMicrosecond);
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
