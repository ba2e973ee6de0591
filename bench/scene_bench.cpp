// The scene's costs a child can feel: a headless frame with many sounding voices, an instrument tap (click,
// eight sample loads from a warm disk cache, status line, redraw), and the frames of guided and random play.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "audio/play_notes.hpp"
#include "data/note_names.hpp"
#include "data/songs_data.hpp"
#include "platform/audio/clip.hpp"
#include "platform/headless/headless_host.hpp"
#include "scene/screen_layout.hpp"
#include "scene/song_panel.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_songs.hpp"
#include "ui/top_panel.hpp"

namespace {

using namespace Quillmark;

struct Stage {
  Stage() : headless(TUNELET_BENCH_ASSETS, 1, 1.0 / 60) {
    refs = Tunelet::BuildScene(headless.host());
    headless.StepFrame();
  }
  Platform::HeadlessHost headless;
  Tunelet::SceneRefs refs;
};

// One 60 fps frame: the frame table and 800 samples of mix, with `voices` notes sounding, re-struck as they end.
void BM_HeadlessFrame(benchmark::State& state) {
  Stage stage;
  const auto voices = static_cast<size_t>(state.range(0));
  auto sounding = [&] {
    Platform::Object* c = stage.refs.notesContainer.get();
    return c ? c->ChildCount() : 0;
  };
  for (size_t i = 0; sounding() < voices; ++i) stage.refs.playNotes->PlayNote(Tunelet::kNoteNames[i % 8]);
  size_t next = 0;
  for (auto _ : state) {
    stage.headless.StepFrame();
    state.PauseTiming();
    while (sounding() < voices) stage.refs.playNotes->PlayNote(Tunelet::kNoteNames[next++ % 8]);
    state.ResumeTiming();
  }
  state.counters["voices"] = static_cast<double>(voices);
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// A frame whose input phase flips the personal-ads switch, settings kept in a file as in the window: the change
// is handed to the settings file's writer thread, so the frame never waits for the disk. Its peer is the same
// frame with a tap on the privacy panel itself, which changes nothing stored.
void PrivacyFrame(benchmark::State& state, const char* target) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tunelet-bench-settings";
  std::filesystem::create_directories(dir);
  Platform::HeadlessHost headless(TUNELET_BENCH_ASSETS, 1, 1.0 / 60);
  headless.UseSettingsFile(dir / "settings");
  Tunelet::BuildScene(headless.host());
  Platform::Scene& scene = headless.host().scene();
  const auto tap = [&](const char* name) {
    const Platform::Object* o = scene.Find(name);
    for (auto kind : {Platform::InputEvent::Kind::MouseDown, Platform::InputEvent::Kind::MouseUp}) {
      Platform::InputEvent e;
      e.kind = kind;
      e.position = o ? o->WorldRect().Centre() : Platform::Vec2{};
      headless.host().QueueEvent(e);
      headless.StepFrame();
    }
  };
  for (int i = 0; i < 30; ++i) headless.StepFrame();
  tap("infoBtn");
  for (int i = 0; i < 30; ++i) headless.StepFrame();
  tap("privacyBtn");
  for (auto _ : state) {
    Platform::InputEvent down, up;
    down.kind = Platform::InputEvent::Kind::MouseDown;
    up.kind = Platform::InputEvent::Kind::MouseUp;
    const Platform::Object* o = scene.Find(target);
    down.position = up.position = o ? o->WorldRect().Centre() : Platform::Vec2{};
    headless.host().QueueEvent(down);
    headless.host().QueueEvent(up);
    headless.StepFrame();  // the click, and with it the toggle and its write, in this frame's input phase
  }
  if (auto* file = headless.settingsFile()) file->Flush();
  std::filesystem::remove_all(dir);
}
void BM_FrameWithPrivacyToggle(benchmark::State& state) { PrivacyFrame(state, "TargetADSToggle"); }
void BM_FrameWithATapThatStoresNothing(benchmark::State& state) { PrivacyFrame(state, "panelPrivacy"); }
BENCHMARK(BM_FrameWithPrivacyToggle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithATapThatStoresNothing)->Unit(benchmark::kMicrosecond);

// A frame that goes into or out of Learn A Tune: the screen is laid out again and the 26 titles are sized to fit
// their buttons. Its peer is the idle frame, BM_HeadlessFrame/0.
void BM_ModeSwitchFrame(benchmark::State& state) {
  Stage stage;
  bool learning = false;
  for (auto _ : state) {
    learning = !learning;
    if (learning)
      stage.refs.topPanel->TapButtonSongPlay();
    else
      stage.refs.topPanel->TapButtonFreestyle();
    stage.headless.StepFrame();
  }
}
BENCHMARK(BM_ModeSwitchFrame)->Unit(benchmark::kMicrosecond);

// The titles' one size for a screen's buttons, against the plan of the whole screen it goes with.
void BM_TuneTitleSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Tunelet::TuneTitleSize({88, 101}));
}
void BM_PlanScreen(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Tunelet::PlanScreen({1280, 800}, true));
}
BENCHMARK(BM_TuneTitleSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanScreen)->Unit(benchmark::kMicrosecond);

// A tap on each instrument in turn, so every tap loads a bank the store no longer holds.
void BM_InstrumentTap(benchmark::State& state) {
  Stage stage;
  const char* buttons[] = {"fluteBtn", "organBtn", "violinBtn", "xylophoneBtn"};
  size_t i = 0;
  for (auto _ : state) {
    Platform::Object* button = stage.headless.host().scene().Find(buttons[i++ % 4]);
    stage.refs.instrumentsPanel->InstrumentClick(button);
  }
}
BENCHMARK(BM_InstrumentTap)->Unit(benchmark::kMicrosecond);

// One 60 fps frame with guided play lighting a note of the longest tune in every frame (as if each lit key were
// released at once) and random play pressing its keys at their own intervals; 0 is the idle frame beside it.
void BM_PlayFrame(benchmark::State& state) {
  Stage stage;
  const bool guided = state.range(0) & 1, random = state.range(0) & 2;
  auto& songs = *stage.refs.panelSongs;
  if (random) stage.refs.topPanel->TapButtonRandom();
  if (guided) {
    songs.GetObject().SetShown(true);
    stage.headless.StepFrame();  // the panel's start step
    Tunelet::Data::SongsData::CurrentSong = &Tunelet::Data::SongsData::oHolyNight;
    songs.songPlayStatus = Tunelet::UI::PanelSongs::SongPlayStatus::playing;
  }
  const auto length = static_cast<int32_t>(Tunelet::Data::SongsData::oHolyNight.size());
  for (auto _ : state) {
    if (guided) {
      songs.stepthru = true;
      if (songs.SongPlayptr >= length) songs.SongPlayptr = 0;
    }
    stage.headless.StepFrame();
  }
  Tunelet::Data::SongsData::CurrentSong = nullptr;
}
BENCHMARK(BM_PlayFrame)
    ->ArgName("guided1_random2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// As the program does where it starts: freed clip pages stay in the heap for the next bank.
int main(int argc, char** argv) {
  Quillmark::Platform::KeepFreedClipPagesInTheHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
