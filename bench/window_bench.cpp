// The windowed app against a bare SDL program, each case run as its own process (fresh start-up, own memory):
//   idle     CPU (% of a core) and frames per second over 10 s in each resting state, against the bare program
//            polling every 16 ms; and the same while a tune waits for its first key, whose pulse runs frames at
//            its own pace
//   clock    scene clock advance against wall time over 10 s, with 0, 100 and 1000 pointer moves a second
//   latency  mouse button down pushed from a thread -> first non-zero sample in the audio callback, p50 / p99,
//            in the middle of play and for the first note after 10 s of quiet, per way of resting the device
//   rest     idle CPU of each way of resting the device (Freestyle, a note faded)
//   start    process start -> first presented frame and -> first frame showing the whole scene, median of runs,
//            at 1280 x 800 and 3840 x 2160, with each renderer, with the pictures kept by a run before and without
//   draw     what a frame costs to draw and present in the window: the first scene, a key press, and a key press
//            after a rest let go of what was not shown, per size and renderer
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
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/child_lock.hpp"
#include "bench_support.hpp"
#include "data/songs_data.hpp"
#include "platform/audio/clip.hpp"
#include "platform/flourish.hpp"
#include "platform/frame_driver.hpp"
#include "platform/house_ads.hpp"
#include "platform/layout.hpp"
#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"

namespace {

using namespace Quillmark;
using Clock = std::chrono::steady_clock;
using Platform::AudioRest;
using namespace std::chrono_literals;
using tunelet_bench::CpuSeconds;
using tunelet_bench::Field;
using tunelet_bench::Percentile;
using tunelet_bench::ResidentKb;
using tunelet_bench::RunChildren;
using Output = tunelet_bench::ChildOutput;

Output RunChild(const std::vector<std::string>& args) { return RunChildren({args}).front(); }

// The window's size; the start, draw and memory cases take theirs on the command line.
int gWidth = 1280, gHeight = 800;
constexpr double kGoalIdlePercent = 0.2, kGoalDriftPercent = 1;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

void Push(Uint32 type, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  } else if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  }
  SDL_PushEvent(&e);
}

// Escape down or up, or the window's close button, as SDL would report them.
void PushKey(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&e);
}
void PushClose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

AudioRest RestNamed(const std::string& name) {
  return name == "pause"   ? AudioRest::Pause
         : name == "close" ? AudioRest::Close
         : name == "quiet" ? AudioRest::Quiet
         : name == "auto"  ? AudioRest::Auto
                           : AudioRest::Keep;
}

// ---- the scripted player ----

// What the player tells the measuring thread, and the clock of the last frame it saw.
struct Shared {
  std::atomic<bool> ready{false};
  std::atomic<int> instrumentsTapped{0};  // buttons whose tap really chose their instrument
  std::atomic<int> keyX{0}, keyY{0};      // the C key's centre in window pixels, once ready
  std::mutex mutex;
  double sceneTime = 0, wallTime = 0;
  int64_t frames = 0;
};

// Runs its steps in order, at most one finishing per frame, then publishes the C key and is done: from then on
// it wants no frame and waits for nothing, so the app rests as it would without it. Whether the app has come to
// rest is seen from outside (Settle): looking from inside takes a frame, and a frame may start work (a finished
// tune starts its end-of-tune wait again in any frame).
class Player : public Platform::Component {
 public:
  using Step = std::function<bool(Player&)>;  // true: done
  std::vector<Step> steps;
  Shared* shared = nullptr;
  bool adsOn = true;

  void OnFrame() override {
    {
      std::lock_guard lock(shared->mutex);
      shared->sceneTime = GetHost().clock().time;
      shared->wallTime = Seconds();
      ++shared->frames;
    }
    if (next_ < steps.size() && steps[next_](*this)) {
      ++next_;
      stepStarted_ = GetHost().clock().time;
    }
    if (next_ == steps.size() && !shared->ready) {
      const Platform::Vec2 c = WindowPoint("noteC1");
      shared->keyX = static_cast<int>(c.x);
      shared->keyY = static_cast<int>(c.y);
      shared->ready = true;
    }
  }
  // A few frames a second while a step waits for the app; none once the script is over.
  double NextFrameWanted() const override {
    return next_ < steps.size() ? GetHost().clock().time + 0.05 : Platform::kNeverDue;
  }

  double SinceStepStarted() const { return GetHost().clock().time - stepStarted_; }
  // An object's centre in window pixels, through the layout the window uses: the same screen frame (the
  // banner's strip kept while ads are on), and the object where the scene has laid it out for this shape and mode.
  Platform::Vec2 WindowPoint(const std::string& name) {
    const Platform::Object* o = GetScene().Find(name);
    if (!o) return {-1, -1};
    const auto* ads = static_cast<const Platform::HouseAdService*>(GetHost().ads());
    const Platform::BannerEdge edge = ads && ads->bannerPosition() == Platform::BannerPosition::Top
                                          ? Platform::BannerEdge::Top
                                          : Platform::BannerEdge::Bottom;
    const Platform::Rect r =
        Platform::ScreenFrame::For(gWidth, gHeight, adsOn, edge).layout.ToWindow(o->WorldRect());
    return r.Centre();
  }
  void PushAt(Uint32 type, const std::string& name) {
    const Platform::Vec2 p = WindowPoint(name);
    Push(type, static_cast<int>(p.x), static_cast<int>(p.y));
  }

 private:
  size_t next_ = 0;
  double stepStarted_ = 0;
};

using Steps = std::vector<Player::Step>;

// The start-up banner is up (it comes after 5 s and moves the layout up).
bool BannerShown(Player& p) {
  const auto* ads = static_cast<const Platform::HouseAdService*>(p.GetHost().ads());
  return ads ? ads->bannerShown() : p.GetHost().clock().time > 6;
}
// Some instruments ask for an interstitial, which would take the next presses; this closes it as its own button
// would.
bool CloseInterstitial(Player& p) {
  if (auto* ads = static_cast<Platform::HouseAdService*>(p.GetHost().ads()); ads && ads->interstitialShown())
    ads->CloseInterstitial();
  return true;
}
// Nothing sounds and no voice is left.
bool Silent(Player& p) {
  const Platform::Object* voices = p.GetScene().Find("notesContainer");
  return p.GetHost().mixer().PlayingCount() == 0 && voices && voices->ChildCount() == 0;
}
Player::Step Wait(double seconds) {
  return [seconds](Player& p) { return p.SinceStepStarted() >= seconds; };
}
Player::Step Down(std::string name) {
  return [name](Player& p) {
    p.PushAt(SDL_MOUSEBUTTONDOWN, name);
    return true;
  };
}
Player::Step Up(std::string name) {
  return [name](Player& p) {
    p.PushAt(SDL_MOUSEBUTTONUP, name);
    return true;
  };
}
void Click(Steps& s, const std::string& name) { s.insert(s.end(), {Down(name), Up(name)}); }

// Counts the instrument as played when the tap before really chose it (a frame after the tap).
Player::Step Chosen(Tunelet::UI::InstrumentsPanel::InstrumentSelected instrument) {
  return [instrument](Player& p) {
    const Platform::Object* panel = p.GetScene().Find("instrumentsPanel");
    const auto* instruments = panel ? panel->GetComponent<Tunelet::UI::InstrumentsPanel>() : nullptr;
    if (instruments && instruments->instrumentSelected == instrument) ++p.shared->instrumentsTapped;
    return true;
  };
}

// Presses the lit key, lets it go the next frame, until the tune's last note is released.
bool PlayTheTune(Player& p) {
  static std::string held;
  if (!held.empty()) {
    p.PushAt(SDL_MOUSEBUTTONUP, std::exchange(held, {}));
    return false;
  }
  const Platform::Object* panel = p.GetScene().Find("panelSongs");
  const auto* songs = panel ? panel->GetComponent<Tunelet::UI::PanelSongs>() : nullptr;
  const auto* song = Tunelet::Data::SongsData::CurrentSong;
  if (!songs || !song || songs->songPlayStatus != Tunelet::UI::PanelSongs::SongPlayStatus::playing) return false;
  if (songs->stepthru) return songs->SongPlayptr >= static_cast<int32_t>(song->size());
  const auto* key = Tunelet::UI::PanelNotes::KeyFor((*song)[static_cast<size_t>(songs->SongPlayptr - 1)]);
  if (!key) return true;
  held = "note" + std::string(key->stem);
  p.PushAt(SDL_MOUSEBUTTONDOWN, held);
  return false;
}

// The resting states: (a) start screen, (b) a tune ended (its confetti and the tune buttons' invitation over),
// (d) Freestyle after a note faded; and (c) a tune waiting for its first key, which pulses and so never rests.
Steps StateSteps(char state) {
  Steps s{BannerShown};
  if (state == 'b' || state == 'c') {
    Click(s, "songplayBtn");
    Click(s, "ButtonHappyBirthday");
  }
  if (state == 'b') s.push_back(PlayTheTune);
  if (state == 'd') s.insert(s.end(), {Down("noteC1"), Wait(0.2), Up("noteC1"), Wait(3)});
  s.push_back(Silent);
  return s;
}

// Waits until the window has run no frame for 1.5 s (longer than anything the states leave due), at most 30 s.
void Settle(const Platform::Sdl::Window& window) {
  const auto giveUp = Clock::now() + 30s;
  int64_t frames = window.framesRun();
  auto changed = Clock::now();
  while (Clock::now() - changed < 1500ms && Clock::now() < giveUp) {
    std::this_thread::sleep_for(20ms);
    if (const int64_t now = window.framesRun(); now != frames) {
      frames = now;
      changed = Clock::now();
    }
  }
}

// ---- child modes: each prints its result lines on stdout ----

// The bare peer's command line: its own program, the same size and renderer.
std::vector<std::string> BareCase(const char* mode, const std::string& size, const std::string& renderer) {
  return {TUNELET_BARE_WINDOW, mode, size, renderer};
}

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
  Platform::Sdl::Window window(options, TUNELET_BENCH_ASSETS);
  shown = &window;
  if (mode == "start-app") std::printf("first %f\n", Ms(Clock::now().time_since_epoch()));
  const long rssWindow = ResidentKb();
  Platform::Host host(window.services(), TUNELET_BENCH_ASSETS, 1);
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

// ---- the parent ----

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

void StartUp() {
  constexpr int kStarts = 9;
  std::printf(
      "\ncold start, process start -> present, median of %d, against the bare program with the same size and "
      "renderer;\nwarm: the pictures were kept by a run before at that size; first run: none kept\n",
      kStarts);
  std::printf("  %-10s %-40s | %9s %9s %9s | %7s %7s | %s\n", "size", "renderer", "blank ms", "scene ms", "bare ms",
              "blank x", "scene x", "goal (scene x bare)");
  struct Case {
    const char* renderer;
    const char* workers;  // threads rasterising the first frame's pictures; 0: the app's own choice
    bool warm;
    const char* name;
  };
  const Case cases[] = {{"software", "0", true, "software, warm"},
                        {"software", "0", false, "software, first run"},
                        {"software", "1", false, "software, first run, one thread rasterising"},
                        {"accelerated", "0", true, "accelerated, warm"}};
  for (const char* size : kSizes)
    for (const Case& c : cases) {
      const char* renderer = c.renderer;
      const std::filesystem::path warm = gPictures / (std::string("warm-") + size + "-" + renderer);
      if (c.warm) {
        KeepPicturesIn(warm);
        RunChild({"start-app", size, renderer, "close", c.workers});  // keeps them; not counted
      }
      std::vector<double> app, bare, scene;
      for (int i = 0; i < kStarts; ++i) {
        const std::filesystem::path none = gPictures / "first-run";
        KeepPicturesIn(c.warm ? warm : none);
        const Output a = RunChild({"start-app", size, renderer, "close", c.workers});
        if (!c.warm) std::filesystem::remove_all(none);
        app.push_back(Field(a.text, "first") - a.startedMs);
        scene.push_back(Field(a.text, "scene") - a.startedMs);
        const Output b = RunChild(BareCase("start", size, renderer));
        bare.push_back(Field(b.text, "first") - b.startedMs);
      }
      const double b = Percentile(bare, 0.5), a = Percentile(app, 0.5), sc = Percentile(scene, 0.5);
      std::printf("  %-10s %-40s | %9.1f %9.1f %9.1f | %7.2f %7.2f | <= 1.25 %s\n", size, c.name, a, sc, b, a / b,
                  sc / b, sc / b <= 1.25 ? "ok" : "MISSED");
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

// With no argument (or "all") every section runs; otherwise the sections named: idle lock clock latency start draw
// memory.
int main(int argc, char** argv) {
  Quillmark::Platform::KeepFreedClipPagesInTheHeap();  // as the program does where it starts
  const std::vector<std::string> args(argv, argv + argc);
  const std::vector<std::string> sections = {"idle", "lock", "clock", "latency", "start", "draw", "memory"};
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
