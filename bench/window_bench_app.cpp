// The window bench's app children: the windowed app with the scripted player, one case a process, each printing
// its result lines on stdout for the parent to read.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/child_lock.hpp"
#include "platform/frame_driver.hpp"
#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/instruments_panel.hpp"
#include "window_bench_player.hpp"
#include "window_bench_support.hpp"

namespace tunelet_window_bench {

struct Probe {
  std::atomic<bool> armed{false};
  std::atomic<uint64_t> heardAt{0}, lastSoundAt{0}, lastCallbackAt{0};
};

void Observe(const float* samples, int frames, void* context) {
  auto* probe = static_cast<Probe*>(context);
  const uint64_t now = SDL_GetPerformanceCounter();
  probe->lastCallbackAt.store(now);
  for (int i = 0; i < frames * 2; ++i)
    if (samples[i] != 0) {
      probe->lastSoundAt.store(now);
      if (probe->armed.exchange(false)) probe->heardAt.store(now);
      return;
    }
}

// Presses C from this thread `n` times and times each to its first sound: "play" after 60 ms of silence (the
// device awake, a note faded a moment ago), "quiet" after 10 s of it (the device resting). Each press comes a
// random part of an audio period after the wait, so presses do not line up with the device's blocks.
void Latency(Probe& probe, Shared& shared, int bufferFrames, bool quiet, int n) {
  const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000;
  const auto since = [&](uint64_t at) { return static_cast<double>(SDL_GetPerformanceCounter() - at) / perMs; };
  std::mt19937 random(static_cast<unsigned>(getpid()));
  std::uniform_real_distribution<double> phase(0, bufferFrames * 1000.0 / Platform::kMixRate);
  const int x = shared.keyX, y = shared.keyY;
  std::vector<double> ms;
  int rested = 0;
  const double periodMs = bufferFrames * 1000.0 / Platform::kMixRate;
  // The first press of "play" wakes the device from its start-up rest and is not counted.
  for (int i = quiet ? 0 : -1; i < n; ++i) {
    const auto giveUp = Clock::now() + 5s;
    while (Clock::now() < giveUp && since(probe.lastSoundAt.load()) < 60) std::this_thread::sleep_for(5ms);
    if (quiet) std::this_thread::sleep_for(10s);
    // A random point of the device's period, counted from its last callback when it is running (a sleep alone
    // would line up with the polling above); a resting device has no period to line up with.
    double waitMs = phase(random);
    if (const uint64_t last = probe.lastCallbackAt.load(); last && since(last) < 4 * periodMs)
      waitMs = std::fmod(waitMs - since(last) + 8 * periodMs, periodMs);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(waitMs));
    rested += i >= 0 && since(probe.lastCallbackAt.load()) > 1000;
    probe.heardAt = 0;
    probe.armed = true;
    const uint64_t pushed = SDL_GetPerformanceCounter();
    Push(SDL_MOUSEBUTTONDOWN, x, y);
    while (probe.heardAt == 0 && since(pushed) < 1000) std::this_thread::sleep_for(100us);
    if (probe.heardAt && i >= 0) ms.push_back(static_cast<double>(probe.heardAt - pushed) / perMs);
    std::this_thread::sleep_for(30ms);
    Push(SDL_MOUSEBUTTONUP, x, y);
  }
  std::printf("latency %f %f %zu %d %d\n", Percentile(ms, 0.5), Percentile(ms, 0.99), ms.size(),
              n - static_cast<int>(ms.size()), rested);
}

// Scene clock against wall time: a move at the start and the end makes a frame there; in between `rate` moves a
// second, spread evenly.
void Drift(Shared& shared, int rate) {
  const auto frameAfter = [&](int x) {
    int64_t before;
    {
      std::lock_guard lock(shared.mutex);
      before = shared.frames;
    }
    Push(SDL_MOUSEMOTION, x, 300);
    for (;;) {
      std::this_thread::sleep_for(1ms);
      std::lock_guard lock(shared.mutex);
      if (shared.frames > before) return std::pair{shared.sceneTime, shared.wallTime};
    }
  };
  const auto [scene0, wall0] = frameAfter(600);
  const auto start = Clock::now();
  int pushed = 0;
  if (rate > 0) {
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    for (auto at = start + step; at < start + 10s; at += step, ++pushed) {
      std::this_thread::sleep_until(at);
      Push(SDL_MOUSEMOTION, 600 + pushed % 40, 300);
    }
  }
  std::this_thread::sleep_until(start + 10s);
  const auto [scene1, wall1] = frameAfter(700);
  std::printf("drift %f %f %d\n", scene1 - scene0, wall1 - wall0, pushed);
}

// Presses C from this thread and reads how long the frame that showed it took to draw and present: warm (what
// it shows was drawn a moment ago) and cold (after the rest's pass let go of all not shown, the pressed key
// among it). Every frame is a full redraw, so a warm press is also what any redraw costs.
void DrawTimes(const Platform::Sdl::Window& window, Shared& shared, double firstScene) {
  const int x = shared.keyX, y = shared.keyY;
  const auto pressDrawMs = [&] {
    const int64_t frames = window.framesRun();
    Push(SDL_MOUSEBUTTONDOWN, x, y);
    const auto giveUp = Clock::now() + 2s;
    while (window.framesRun() == frames && Clock::now() < giveUp) std::this_thread::sleep_for(100us);
    std::this_thread::sleep_for(5ms);  // its present follows the frame
    const double ms = window.lastDrawSeconds() * 1000;
    std::this_thread::sleep_for(100ms);
    Push(SDL_MOUSEBUTTONUP, x, y);
    std::this_thread::sleep_for(100ms);
    return ms;
  };
  std::vector<double> warm, cold;
  pressDrawMs();
  for (int i = 0; i < 15; ++i) warm.push_back(pressDrawMs());
  for (int i = 0; i < 5; ++i) {
    const int64_t evictions = window.idleEvictions();
    const auto giveUp = Clock::now() + 15s;
    while (window.idleEvictions() == evictions && Clock::now() < giveUp) std::this_thread::sleep_for(20ms);
    cold.push_back(pressDrawMs());
  }
  std::printf("draw %f %f %f\nrenderer %s\n", firstScene * 1000, Percentile(warm, 0.5), Percentile(cold, 0.5),
              window.rendererName().c_str());
}

int App(const std::vector<std::string>& args) {
  const std::string& mode = args[1];
  const auto arg = [&](size_t i, const char* otherwise) { return i < args.size() ? args[i] : otherwise; };
  Probe probe;
  Shared shared;
  Platform::Sdl::WindowOptions options;
  // The start, draw and memory cases: WxH and the renderer; the others keep the default size.
  const bool sized = mode == "start-app" || mode == "draw-app" || mode == "memory-app";
  if (sized) {
    std::sscanf(arg(2, "1280x800").c_str(), "%dx%d", &gWidth, &gHeight);
    options.renderer = arg(3, "software") == "accelerated" ? Platform::Sdl::Renderer::Accelerated
                                                           : Platform::Sdl::Renderer::Software;
  }
  if (mode == "start-app") options.rasterWorkers = static_cast<unsigned>(std::stoi(arg(5, "0")));
  options.width = gWidth;
  options.height = gHeight;
  options.audioBufferFrames = mode == "latency" ? std::stoi(arg(2, "256")) : 256;
  options.audioRest = sized ? AudioRest::Close : RestNamed(arg(3, "keep"));
  // Played with no ads: the full-screen one would take the taps meant for the instruments.
  options.ads = mode != "memory-app" && mode != "draw-app";
  options.renderObserver = {&Observe, &probe};
  std::atomic<bool> sceneShown{false};
  std::atomic<int64_t> framesAtShown{-1};
  std::atomic<double> firstSceneDraw{0};
  const Platform::Sdl::Window* shown = nullptr;
  options.onFirstScenePresented = [&] {
    framesAtShown = shown->framesRun();
    firstSceneDraw = shown->lastDrawSeconds();
    sceneShown = true;
  };
  // A start case may name assets of its own (the bench's copy without the shipped pictures).
  const std::string assets =
      mode == "start-app" && arg(6, "-") != std::string("-") ? arg(6, "-") : TUNELET_BENCH_ASSETS;
  Platform::Sdl::Window window(options, assets);
  shown = &window;
  if (mode == "start-app") std::printf("first %f\n", Ms(Clock::now().time_since_epoch()));
  const long rssWindow = ResidentKb();
  Platform::Host host(window.services(), assets, 1);
  const Tunelet::SceneRefs refs = Tunelet::BuildScene(host);
  if (mode == "lock-app") refs.childLock->LockThisRun();
  const long rssScene = ResidentKb();

  Player& player = host.scene().CreateObject("benchPlayer").AddComponent<Player>();
  player.shared = &shared;
  player.adsOn = options.ads;
  if (mode == "idle-app") {
    player.steps = StateSteps(arg(2, "a")[0]);
  } else if (mode == "memory-app") {
    // Every instrument, each tap checked to have chosen it and followed by a note on C, then every key.
    player.steps = {Wait(0.5)};
    for (const auto& row : Tunelet::UI::InstrumentsPanel::kRows) {
      Click(player.steps, std::string(row.stem) + "Btn");
      player.steps.push_back(Chosen(row.instrument));
      player.steps.push_back(CloseInterstitial);
      player.steps.insert(player.steps.end(), {Wait(0.2), Down("noteC1"), Wait(0.1), Up("noteC1"), Wait(0.1)});
    }
    for (const char* key : {"noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"})
      player.steps.insert(player.steps.end(), {Down(key), Wait(0.1), Up(key), Wait(0.05)});
    player.steps.push_back(Silent);
  } else if (mode == "draw-app") {
    player.steps = {Wait(0.5), Silent};
  } else {
    player.steps = {BannerShown, Silent};
  }

  std::thread measure([&] {
    const auto wait = [](const std::atomic<bool>& flag) {
      while (!flag) std::this_thread::sleep_for(1ms);
    };
    if (mode == "start-app") {
      wait(sceneShown);
      std::printf("scene %f\nframes %lld\n", Ms(Clock::now().time_since_epoch()),
                  static_cast<long long>(framesAtShown.load()));
    } else {
      wait(shared.ready);
      // The pulsing key never lets the window rest: its figures are those of the pulse's own frames.
      if (mode == "idle-app" && arg(2, "a") == "c")
        std::this_thread::sleep_for(2s);
      else
        Settle(window);
    }
    if (mode == "latency") {
      Latency(probe, shared, options.audioBufferFrames, arg(4, "play") == "quiet", std::stoi(arg(5, "40")));
    } else if (mode == "drift") {
      Drift(shared, std::stoi(arg(2, "0")));
    } else if (mode == "memory-app") {
      // As the app is once it has rested: the pass after a rest has let go of what is not shown.
      const int64_t evictions = window.idleEvictions();
      const auto giveUp = Clock::now() + 10s;
      while (window.idleEvictions() == evictions && Clock::now() < giveUp) std::this_thread::sleep_for(20ms);
      std::this_thread::sleep_for(100ms);
      std::printf("rss-window %ld\nrss-scene %ld\nrss %ld\ntapped %d\nrenderer %s\n", rssWindow, rssScene,
                  ResidentKb(), shared.instrumentsTapped.load(), window.rendererName().c_str());
    } else if (mode == "lock-app") {
      std::this_thread::sleep_for(std::chrono::duration<double>(Platform::DriverOptions{}.quietBeforeAudioRest));
      // Each spell's frames over its length: resting, Escape held (short of the 2 s), the hint after a close.
      const auto spell = [&](const char* name, double seconds) {
        const int64_t frames = window.framesRun();
        const double before = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        std::printf("%s %f %f\n", name, static_cast<double>(window.framesRun() - frames) / seconds,
                    (CpuSeconds() - before) / seconds * 100);
      };
      spell("rest", 5);
      PushKey(SDL_KEYDOWN);
      spell("hold", 1.5);
      PushKey(SDL_KEYUP);
      Settle(window);
      PushClose();
      spell("hint", Tunelet::ChildLock::kHintSeconds);
      Settle(window);
      spell("after", 3);
      std::printf("quit %d\n", host.app()->quitRequested() ? 1 : 0);
    } else if (mode == "draw-app") {
      DrawTimes(window, shared, firstSceneDraw);
    } else if (mode == "idle-app") {
      // A state has come to rest once its sound device has too: the device rests after the driver's quiet spell.
      std::this_thread::sleep_for(std::chrono::duration<double>(Platform::DriverOptions{}.quietBeforeAudioRest));
      const int64_t frames = window.framesRun();
      const double before = CpuSeconds();
      std::this_thread::sleep_for(10s);
      std::printf("cpu %f\nframes %lld\n", CpuSeconds() - before,
                  static_cast<long long>(window.framesRun() - frames));
    }
    std::fflush(stdout);
    Push(SDL_QUIT);
  });
  Platform::RunToEnd(host, window);
  measure.join();
  return 0;
}

}  // namespace tunelet_window_bench
