// The windowed app against a bare SDL program, each case run as its own process (fresh start-up, own memory):
//   idle     CPU (% of a core) and frames per second over 10 s in each resting state, against the bare program
//            polling every 16 ms; and the same while a tune waits for its first key, whose pulse runs frames at
//            its own pace
//   clock    scene clock advance against wall time over 10 s, with 0, 100 and 1000 pointer moves a second
//   latency  mouse button down pushed from a thread -> first non-zero sample in the audio callback, p50 / p99,
//            in the middle of play and for the first note after 10 s of quiet, per way of resting the device
//   rest     idle CPU of each way of resting the device (Freestyle, a note faded)
//   start    process start -> first presented frame and -> first frame showing the whole scene, median of runs,
//            at 1280 x 800 and 3840 x 2160, with each renderer, with the pictures kept by a run before and without,
//            and without the pictures the build ships
//   draw     what a frame costs to draw and present in the window: the first scene, a key press, and a key press
//            after a rest let go of what was not shown, per size and renderer
//   motion   CPU per key tap, the press frame, and a frame of a panel sliding and of a dialog fading, drawn in
//            parts (only what changed) against drawn whole in the same run, at both sizes
//   memory   resident set after every one of the 16 instruments and every key was played and the window rested,
//            against the bare program's, per size and renderer
//   lock     frames per second with the child lock on: resting, while Escape is held, while the close hint shows
// The bare peer is a program of its own (bare_window.cpp) that links only SDL, run with the same size and
// renderer in the same run.
// Runs under $DISPLAY when set, else under an Xvfb it starts, else on SDL's dummy video driver. Sound goes to
// SDL's disk driver writing to /dev/null, which paces the callback like a sound card, and for the latency and
// rest figures also to a private PulseAudio server with a null sink (scripts/pulse-null-sink). Cases whose
// figures are each process's own and not timing-tight (CPU, frames, clock, quiet-device latency) run side by
// side to keep the run short; latency in the middle of play and the cold starts run one at a time.
//
// Inside the app a scripted player (a scene component) brings it into the state a case needs, reading the scene
// on the main thread only, then asks for no more frames: the measurements see the app as it rests.
//
// This file is the parent: it runs the cases as children and prints the tables. The children's cases are in
// window_bench_app.cpp, the scripted player in window_bench_player.*, and what both sides share in
// window_bench_support.*.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/child_lock.hpp"
#include "platform/audio/clip.hpp"
#include "platform/draw/picture_cache.hpp"
#include "platform/flourish.hpp"
#include "window_bench_support.hpp"

namespace tunelet_window_bench {
namespace {

// The bare peer's command line: its own program, the same size and renderer.
std::vector<std::string> BareCase(const char* mode, const std::string& size, const std::string& renderer) {
  return {TUNELET_BARE_WINDOW, mode, size, renderer};
}

void UseDisk() {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

const char* const kRests[] = {"keep", "pause", "close"};
constexpr int kQuietPresses = 12, kPlayPresses = 25;

// Latency and rest under one sound driver. The quiet cases (asleep but for a press every 10 s) and the idle ones
// run side by side, while the cases in the middle of play, whose presses come every two seconds, run one after
// another: side by side those shared the sound server and the cores closely enough to move each other's p99.
void LatencyAndRest(const char* driver) {
  std::vector<std::vector<std::string>> cases, play, background;
  for (const char* frames : {"256", "512"})
    for (const char* rest : kRests)
      for (const char* when : {"play", "quiet"}) {
        cases.push_back(
            {"latency", frames, rest, when, std::to_string(when[0] == 'q' ? kQuietPresses : kPlayPresses)});
        (when[0] == 'q' ? background : play).push_back(cases.back());
      }
  for (const char* rest : kRests) background.push_back({"idle-app", "d", rest});
  tunelet_bench::Children quiet = tunelet_bench::StartChildren(background);
  std::vector<Output> played;
  for (const auto& c : play) played.push_back(RunChild(c));
  const std::vector<Output> rested = tunelet_bench::Collect(quiet);
  std::vector<Output> out;
  for (size_t c = 0, p = 0, q = 0; c < cases.size(); ++c)
    out.push_back(cases[c][3] == "play" ? played[p++] : rested[q++]);
  for (size_t c = background.size() - 3; c < background.size(); ++c) {
    cases.push_back(background[c]);
    out.push_back(rested[c]);
  }
  std::printf("\ntouch -> first sample, %s (presses counted; rested: device callback asleep before the press)\n",
              driver);
  std::printf("  %-6s %-6s %-6s | %8s %8s %5s %6s %6s | %-10s\n", "frames", "rest", "when", "p50 ms", "p99 ms", "n",
              "missed", "rested", "goal p99");
  for (size_t c = 0; c < out.size() && cases[c][0] == "latency"; ++c) {
    const std::string& t = out[c].text;
    const double budget = std::stod(cases[c][1]) * 1000 / Platform::kMixRate + 2, p99 = Field(t, "latency", 1);
    std::printf("  %-6s %-6s %-6s | %8.2f %8.2f %5.0f %6.0f %6.0f | <= %.2f %s\n", cases[c][1].c_str(),
                cases[c][2].c_str(), cases[c][3].c_str(), Field(t, "latency"), p99, Field(t, "latency", 2),
                Field(t, "latency", 3), Field(t, "latency", 4), budget, p99 <= budget ? "ok" : "MISSED");
  }
  std::printf("\nidle CPU by way of resting, %s, Freestyle after a note faded, over 10 s\n", driver);
  std::printf("  %-6s | %10s %9s | %s\n", "rest", "% of core", "frames/s", "goal");
  for (size_t c = out.size() - 3; c < out.size(); ++c) {
    const double cpu = Field(out[c].text, "cpu") * 10;
    std::printf("  %-6s | %10.3f %9.2f | <= %.1f %% %s\n", cases[c][2].c_str(), cpu,
                Field(out[c].text, "frames") / 10, kGoalIdlePercent, cpu <= kGoalIdlePercent ? "ok" : "MISSED");
  }
}

// The two sizes the start, draw and memory figures are taken at, and the renderers they compare.
const char* const kSizes[] = {"1280x800", "3840x2160"};
const char* const kRenderers[] = {"software", "accelerated"};

// Where the app children keep their rasterised pictures: a folder of the bench's own, never the user's.
std::filesystem::path gPictures;

// Children started from now on keep their pictures under `folder` (XDG_CACHE_HOME).
void KeepPicturesIn(const std::filesystem::path& folder) { setenv("XDG_CACHE_HOME", folder.c_str(), 1); }

// The assets as the bench's app has them, without the pictures the build ships: a first run as it was before
// they were shipped, or where the screen is of a size they do not cover. Links to the same files, in `folder`.
std::string AssetsWithoutShippedPictures(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const auto& entry : std::filesystem::directory_iterator(TUNELET_BENCH_ASSETS, ec))
    if (entry.path().filename() != Platform::Draw::kShippedPictures)
      std::filesystem::create_symlink(entry.path(), folder / entry.path().filename(), ec);
  return folder.string();
}

void StartUp() {
  constexpr int kStarts = 9;
  std::printf(
      "\ncold start, process start -> present, median of %d, against the bare program with the same size and "
      "renderer;\nwarm: the pictures were kept by a run before at that size; first run: none kept (those the build "
      "ships read)\n",
      kStarts);
  std::printf("  %-10s %-44s | %9s %9s %9s | %7s %7s | %s\n", "size", "renderer", "blank ms", "scene ms", "bare ms",
              "blank x", "scene x", "goal (scene x bare)");
  struct Case {
    const char* renderer;
    const char* workers;  // threads rasterising the first frame's pictures; 0: the app's own choice
    bool warm;
    bool shipped;  // the build's pictures there to read
    const char* name;
  };
  const Case cases[] = {{"software", "0", true, true, "software, warm"},
                        {"software", "0", false, true, "software, first run"},
                        {"software", "0", false, false, "software, first run, none shipped"},
                        {"software", "1", false, false, "software, first run, none shipped, one thread"},
                        {"accelerated", "0", true, true, "accelerated, warm"}};
  const std::string unshipped = AssetsWithoutShippedPictures(gPictures / "assets-unshipped");
  for (const char* size : kSizes)
    for (const Case& c : cases) {
      const char* renderer = c.renderer;
      const std::string assets = c.shipped ? "-" : unshipped;
      // What the whole scene may take against the bare window: more at 4K, where every frame is a larger share.
      const double goal = std::string(size) == "1280x800" ? 1.25 : 1.5;
      const std::filesystem::path warm = gPictures / (std::string("warm-") + size + "-" + renderer);
      if (c.warm) {
        KeepPicturesIn(warm);
        RunChild({"start-app", size, renderer, "close", c.workers, assets});  // keeps them; not counted
      }
      std::vector<double> app, bare, scene;
      for (int i = 0; i < kStarts; ++i) {
        const std::filesystem::path none = gPictures / "first-run";
        KeepPicturesIn(c.warm ? warm : none);
        const Output a = RunChild({"start-app", size, renderer, "close", c.workers, assets});
        if (!c.warm) std::filesystem::remove_all(none);
        app.push_back(Field(a.text, "first") - a.startedMs);
        scene.push_back(Field(a.text, "scene") - a.startedMs);
        const Output b = RunChild(BareCase("start", size, renderer));
        bare.push_back(Field(b.text, "first") - b.startedMs);
      }
      const double b = Percentile(bare, 0.5), a = Percentile(app, 0.5), sc = Percentile(scene, 0.5);
      std::printf("  %-10s %-44s | %9.1f %9.1f %9.1f | %7.2f %7.2f | <= %.2f %s\n", size, c.name, a, sc, b, a / b,
                  sc / b, goal, sc / b <= goal ? "ok" : "MISSED");
    }
  KeepPicturesIn(gPictures / "kept");
}

void DrawCosts() {
  std::printf(
      "\ndrawing a frame in the window (draw and present), ms: the first scene, a key press (median of 15), a key\n"
      "press after a rest let go of what was not shown (median of 5)\n");
  std::printf("  %-10s %-12s | %9s %9s %9s | %s\n", "size", "renderer", "first", "press", "cold",
              "renderer in use");
  for (const char* size : kSizes)
    for (const char* renderer : kRenderers) {
      const Output o = RunChild({"draw-app", size, renderer});
      const size_t at = o.text.find("renderer ");
      const std::string name =
          at == std::string::npos ? "?" : o.text.substr(at + 9, o.text.find('\n', at) - at - 9);
      std::printf("  %-10s %-12s | %9.2f %9.2f %9.2f | %s\n", size, renderer, Field(o.text, "draw"),
                  Field(o.text, "draw", 1), Field(o.text, "draw", 2), name.c_str());
    }
}

void MotionCosts() {
  std::printf(
      "\nwhat moves costs in the window (software renderer), drawn in parts (what changed) and whole, medians:\n"
      "CPU per tap of C, press to rest again, on the frame loop's thread, the drawing in it, the whole process's\n"
      "over resting (the sound device's thread too), and its frames; the press frame;\n"
      "a frame of the information panel sliding in or out and of a dialog fading in or out (draw and present)\n");
  std::printf("  %-10s %-6s | %8s %8s %8s %6s | %8s | %8s %8s | %s\n", "size", "drawn", "tap CPU", "drawing",
              "process", "frames", "press", "slide", "fade", "goal: tap CPU, press, slide and fade");
  struct Goal {
    double tap, press, moving;
  };
  for (const char* size : kSizes) {
    const Goal goal = std::string(size) == "1280x800" ? Goal{15, 1, 2} : Goal{45, 3, 2};
    const std::vector<Output> out =
        RunChildren({{"motion-app", size, "software", "1"}, {"motion-app", size, "software", "0"}});
    for (size_t i = 0; i < out.size(); ++i) {
      const std::string& t = out[i].text;
      const double tap = Field(t, "tap"), press = Field(t, "press"), slide = Field(t, "slide"),
                   fade = Field(t, "fade");
      const bool met = tap <= goal.tap && press <= goal.press && slide <= goal.moving && fade <= goal.moving;
      std::printf("  %-10s %-6s | %8.2f %8.2f %8.2f %6.0f | %8.2f | %8.2f %8.2f | %.0f / %.0f / %.0f ms%s\n", size,
                  i == 0 ? "parts" : "whole", tap, Field(t, "tap", 1), Field(t, "tap", 2), Field(t, "tap", 3),
                  press, slide, fade, goal.tap, goal.press, goal.moving,
                  i == 0 ? (met ? " ok" : " MISSED") : " (peer)");
    }
  }
}

void Memory() {
  constexpr int kRuns = 3;
  std::printf(
      "\nresident after all 16 instruments and all 8 keys were played and the window rested (no ads), against\n"
      "the bare program with the same size and renderer run beside it; median of %d\n",
      kRuns);
  std::printf("  %-10s %-12s | %8s %8s %8s %8s %8s %7s | %s\n", "size", "renderer", "MB", "window", "scene", "bare",
              "+MB", "tapped", "goal");
  for (const char* size : kSizes)
    for (const char* renderer : kRenderers) {
      std::vector<double> app, bare, window, scene, tapped;
      for (int i = 0; i < kRuns; ++i) {
        const std::vector<Output> out =
            RunChildren({{"memory-app", size, renderer}, BareCase("memory", size, renderer)});
        app.push_back(Field(out[0].text, "rss") / 1024);
        window.push_back(Field(out[0].text, "rss-window") / 1024);
        scene.push_back(Field(out[0].text, "rss-scene") / 1024);
        tapped.push_back(Field(out[0].text, "tapped"));
        bare.push_back(Field(out[1].text, "rss") / 1024);
      }
      const double a = Percentile(app, 0.5), b = Percentile(bare, 0.5);
      std::printf("  %-10s %-12s | %8.1f %8.1f %8.1f %8.1f %8.1f %7.0f | <= +20 %s\n", size, renderer, a,
                  Percentile(window, 0.5), Percentile(scene, 0.5), b, a - b,
                  *std::min_element(tapped.begin(), tapped.end()), a - b <= 20 ? "ok" : "MISSED");
    }
}

}  // namespace
}  // namespace tunelet_window_bench

// With no argument (or "all") every section runs; otherwise the sections named: idle lock clock latency start draw
// memory.
int main(int argc, char** argv) {
  using namespace tunelet_window_bench;
  Quillmark::Platform::KeepFreedClipPagesInTheHeap();  // as the program does where it starts
  const std::vector<std::string> args(argv, argv + argc);
  const std::vector<std::string> sections = {"idle",  "lock", "clock",  "latency",
                                             "start", "draw", "motion", "memory"};
  std::vector<std::string> chosen(args.begin() + std::min<ptrdiff_t>(1, argc), args.end());
  if (chosen.empty() || chosen == std::vector<std::string>{"all"}) chosen = sections;
  const bool parent = std::all_of(chosen.begin(), chosen.end(), [&](const std::string& a) {
    return std::find(sections.begin(), sections.end(), a) != sections.end();
  });
  if (!parent) return App(args);
  const auto wants = [&](const char* section) {
    return std::find(chosen.begin(), chosen.end(), section) != chosen.end();
  };
  pid_t xvfb = -1;
  const char* where = "$DISPLAY";
  if (!std::getenv("DISPLAY")) {
    xvfb = tunelet_bench::StartXvfb("3840x2160x24");  // room for the 4K window
    where = "Xvfb";
    if (xvfb < 0) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      where = "SDL's dummy video driver";
    }
  }
  UseDisk();
  // The draw and memory cases find their pictures kept, as a run after the first does.
  char folder[] = "/tmp/tunelet-bench-pictures-XXXXXX";
  if (mkdtemp(folder)) gPictures = folder;
  KeepPicturesIn(gPictures / "kept");
  std::printf("tunelet window bench, under %s, sound to SDL's disk driver unless said\n", where);

  if (wants("idle")) {
    const char* names[] = {"a start screen, banner up", "b a tune ended, its confetti over",
                           "c a tune waiting, its key pulsing", "d Freestyle, a note faded"};
    std::vector<std::vector<std::string>> cases;
    for (const char* state : {"a", "b", "c", "d"}) cases.push_back({"idle-app", state, "close"});
    cases.push_back(BareCase("idle", "1280x800", "software"));
    const std::vector<Output> out = RunChildren(cases);
    const double bare = Field(out.back().text, "cpu") * 10;
    std::printf(
        "\nidle over 10 s in each resting state (the app's own rest: the device closed after 3 s of quiet),\n"
        "against bare SDL polling every 16 ms\n");
    std::printf("  %-36s | %10s %9s %8s | %s\n", "state", "% of core", "frames/s", "x bare", "goal");
    for (size_t i = 0; i < 4; ++i) {
      const double cpu = Field(out[i].text, "cpu") * 10, fps = Field(out[i].text, "frames") / 10;
      if (i == 2) {
        // Not a rest: the goal is the pulse's pace, well under the window's.
        const double pace = 1 / Platform::Flourish::kPulseFrameInterval;
        std::printf("  %-36s | %10.3f %9.2f %8.2f | frames/s <= %.0f %s\n", names[i], cpu, fps, cpu / bare,
                    pace * 1.05, fps <= pace * 1.05 ? "ok" : "MISSED");
        continue;
      }
      std::printf("  %-36s | %10.3f %9.2f %8.2f | <= %.1f %% %s\n", names[i], cpu, fps, cpu / bare,
                  kGoalIdlePercent, cpu <= kGoalIdlePercent ? "ok" : "MISSED");
    }
    std::printf("  %-36s | %10.3f %9s %8s |\n", "bare SDL, polling every 16 ms", bare, "-", "1.00");
  }

  if (wants("lock")) {
    const Output out = RunChild({"lock-app", "-", "close"});  // the device closed while quiet, as the program
    std::printf(
        "\nchild lock on, Freestyle at rest: frames a second and CPU in each spell (a dot fills every %.1f s)\n",
        Tunelet::ChildLock::kHoldSeconds / Tunelet::ChildLock::kRingDots);
    std::printf("  %-34s | %9s %10s\n", "spell", "frames/s", "% of core");
    const char* spells[][2] = {{"rest", "resting, 5 s"},
                               {"hold", "Escape held 1.5 s"},
                               {"hint", "close pressed, hint up 2 s"},
                               {"after", "resting again, 3 s"}};
    for (const auto& [field, name] : spells)
      std::printf("  %-34s | %9.2f %10.3f\n", name, Field(out.text, field), Field(out.text, field, 1));
    std::printf("  quit by any of it: %s\n", Field(out.text, "quit") != 0 ? "yes (MISSED)" : "no (ok)");
  }

  if (wants("clock")) {
    const char* rates[] = {"0", "100", "1000"};
    const std::vector<Output> out = RunChildren({{"drift", "0"}, {"drift", "100"}, {"drift", "1000"}});
    std::printf("\nscene clock against wall time over 10 s, with pointer moves pushed from a thread\n");
    std::printf("  %-10s | %12s %10s %10s | %s\n", "moves/s", "scene s", "wall s", "drift %", "goal");
    for (size_t i = 0; i < 3; ++i) {
      const double scene = Field(out[i].text, "drift"), wall = Field(out[i].text, "drift", 1);
      const double drift = (scene - wall) / wall * 100;
      std::printf("  %-4s (%4.0f) | %12.4f %10.4f %10.3f | |drift| <= %.0f %% %s\n", rates[i],
                  Field(out[i].text, "drift", 2) / wall, scene, wall, drift, kGoalDriftPercent,
                  std::abs(drift) <= kGoalDriftPercent ? "ok" : "MISSED");
    }
  }

  if (wants("latency")) LatencyAndRest("SDL disk driver");
  const std::string pulseDir = wants("latency") ? tunelet_bench::StartPulse(TUNELET_PULSE_SCRIPT) : "";
  if (!wants("latency")) {
  } else if (pulseDir.empty()) {
    std::printf("\n(no private PulseAudio server: %s did not start one)\n", TUNELET_PULSE_SCRIPT);
  } else {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    LatencyAndRest("PulseAudio, null sink");
    std::system((std::string(TUNELET_PULSE_SCRIPT) + " --stop " + pulseDir).c_str());
    UseDisk();
  }

  if (wants("start")) StartUp();
  if (wants("draw")) DrawCosts();
  if (wants("motion")) MotionCosts();
  if (wants("memory")) Memory();

  if (!gPictures.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(gPictures, ec);
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
