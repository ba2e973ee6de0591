// The window bench's app children: the windowed app with the scripted player, one case a process, each printing
// its result lines on stdout for the parent to read.
#include <pthread.h>
#include <time.h>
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

// The costs of what moves, drawn in parts or whole: the frames of the information panel sliding in and out and of
// a grown-up's dialog fading in and out (recorded while the player's script ran them), then ten taps on C from
// this thread, each from a resting window until it rests again: the CPU the tap took over what resting takes,
// the drawing in it, and its press frame.
struct Marks {
  std::mutex mutex;
  std::vector<double> draws;                          // every frame's draw and present, seconds
  std::vector<std::pair<std::string, size_t>> marks;  // where each spell of the script starts in `draws`
};

Player::Step Mark(Marks& m, std::string name) {
  return [&m, name](Player&) {
    std::lock_guard lock(m.mutex);
    m.marks.emplace_back(name, m.draws.size());
    return true;
  };
}

Steps MotionSteps(Marks& m) {
  Steps s{Wait(0.5), Silent};
  const auto click = [&](const char* name) { Click(s, name); };
  const auto key = [](Uint32 type) {
    return [type](Player&) {
      PushKey(type);
      return true;
    };
  };
  for (int i = 0; i < 5; ++i) {
    s.push_back(Mark(m, "slide"));
    click("infoBtn");
    s.push_back(Wait(1.2));
    click("exitInfoBtn");
    s.push_back(Wait(1.2));
    s.push_back(Mark(m, "-"));
  }
  for (int i = 0; i < 5; ++i) {
    click("infoBtn");
    s.push_back(Wait(1.2));
    click("privacyBtn");
    s.push_back(Wait(1.2));
    s.push_back(Mark(m, "fade"));
    click("privacyPolicyLink");
    s.push_back(Wait(1.2));
    s.insert(s.end(), {key(SDL_KEYDOWN), key(SDL_KEYUP), Wait(1.2)});
    s.push_back(Mark(m, "-"));
    click("closePrivacyBtn");
    s.push_back(Wait(1.2));
    click("exitInfoBtn");
    s.push_back(Wait(1.2));
  }
  s.push_back(Silent);
  return s;
}

void MotionCosts(const Platform::Sdl::Window& window, Shared& shared, Marks& m, pthread_t mainThread) {
  std::vector<double> spell[2];  // slide, fade: each frame's ms
  {
    std::lock_guard lock(m.mutex);
    for (size_t i = 0; i + 1 < m.marks.size(); ++i) {
      const int which = m.marks[i].first == "slide" ? 0 : m.marks[i].first == "fade" ? 1 : -1;
      if (which < 0) continue;
      for (size_t d = m.marks[i].second; d < m.marks[i + 1].second; ++d) spell[which].push_back(m.draws[d] * 1000);
    }
  }
  const auto drawn = [&] {
    std::lock_guard lock(m.mutex);
    return m.draws.size();
  };
  // What resting costs a second, to take from each tap's.
  const double restFrom = CpuSeconds();
  const auto restStart = Clock::now();
  std::this_thread::sleep_for(3s);
  const double restPerSecond =
      (CpuSeconds() - restFrom) / std::chrono::duration<double>(Clock::now() - restStart).count();
  // The frame loop's own thread: drawing and the scene, without the sound device's thread.
  clockid_t mainClock{};
  pthread_getcpuclockid(mainThread, &mainClock);
  const auto mainCpu = [&] {
    timespec t{};
    clock_gettime(mainClock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  std::vector<double> tapCpu, tapMain, tapDraw, press, frames;
  for (int i = 0; i < 10; ++i) {
    const size_t from = drawn();
    const double cpu = CpuSeconds(), main = mainCpu();
    const auto start = Clock::now();
    Push(SDL_MOUSEBUTTONDOWN, shared.keyX, shared.keyY);
    std::this_thread::sleep_for(100ms);
    Push(SDL_MOUSEBUTTONUP, shared.keyX, shared.keyY);
    Settle(window);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::lock_guard lock(m.mutex);
    tapCpu.push_back((CpuSeconds() - cpu - restPerSecond * seconds) * 1000);
    tapMain.push_back((mainCpu() - main) * 1000);
    double sum = 0;
    for (size_t d = from; d < m.draws.size(); ++d) sum += m.draws[d] * 1000;
    tapDraw.push_back(sum);
    frames.push_back(static_cast<double>(m.draws.size() - from));
    if (from < m.draws.size()) press.push_back(m.draws[from] * 1000);
  }
  std::printf("tap %f %f %f %f\npress %f\nslide %f %zu\nfade %f %zu\nrenderer %s\n", Percentile(tapMain, 0.5),
              Percentile(tapDraw, 0.5), Percentile(tapCpu, 0.5), Percentile(frames, 0.5), Percentile(press, 0.5),
              Percentile(spell[0], 0.5), spell[0].size(), Percentile(spell[1], 0.5), spell[1].size(),
              window.rendererName().c_str());
}

int App(const std::vector<std::string>& args) {
  const std::string& mode = args[1];
  const auto arg = [&](size_t i, const char* otherwise) { return i < args.size() ? args[i] : otherwise; };
  Probe probe;
  Shared shared;
  Platform::Sdl::WindowOptions options;
  // The start, draw and memory cases: WxH and the renderer; the others keep the default size.
  const bool sized = mode == "start-app" || mode == "draw-app" || mode == "memory-app" || mode == "motion-app";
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
  options.ads = mode != "memory-app" && mode != "draw-app" && mode != "motion-app";
  Marks marks;
  if (mode == "motion-app") {
    options.drawInParts = arg(4, "1") == "1";
    options.onDrawn = [&marks](double seconds) {
      std::lock_guard lock(marks.mutex);
      marks.draws.push_back(seconds);
    };
  }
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
  } else if (mode == "motion-app") {
    player.steps = MotionSteps(marks);
  } else {
    player.steps = {BannerShown, Silent};
  }

  const pthread_t mainThread = pthread_self();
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
    } else if (mode == "motion-app") {
      MotionCosts(window, shared, marks, mainThread);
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
