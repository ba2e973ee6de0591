// The windowed app against a bare SDL program, each run as its own process (fresh start-up, own memory):
//   latency  input event pushed -> first non-zero sample in the audio callback, p50 / p99, 256 and 512 frames
//   start    process start -> first presented frame (and -> first frame showing the scene), median of runs
//   memory   resident set after all 16 instruments were played, against the bare program's
//   idle     CPU over 10 s with the window open and nothing happening, against the bare program polling every
//            16 ms
// Runs under $DISPLAY when set, else under an Xvfb it starts, else on SDL's dummy video driver. Sound goes to
// SDL's disk driver writing to /dev/null, which paces the callback like a sound card.
#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1);
  return v[i];
}

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Push(Uint32 type, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// ---- child modes: each prints one result line on stdout ----

// The bare peer: a window, a renderer, one presented frame.
SDL_Window* BareWindow(SDL_Renderer** renderer) {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800, 0);
  *renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!*renderer) *renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  SDL_SetRenderDrawColor(*renderer, 255, 255, 255, 255);
  SDL_RenderClear(*renderer);
  SDL_RenderPresent(*renderer);
  return w;
}

int Bare(const std::string& mode) {
  SDL_Renderer* renderer = nullptr;
  SDL_Window* w = BareWindow(&renderer);
  if (mode == "start-bare") {
    std::printf("first %f\n", Ms(Clock::now().time_since_epoch()));
  } else if (mode == "memory-bare") {
    std::printf("rss %ld\n", ResidentKb());
  } else if (mode == "idle-bare") {
    const auto until = Clock::now() + 10s;
    const double before = CpuSeconds();
    while (Clock::now() < until) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      SDL_Delay(16);
    }
    std::printf("cpu %f\n", CpuSeconds() - before);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

struct Probe {
  std::atomic<bool> armed{false};
  std::atomic<uint64_t> heardAt{0};
  std::atomic<uint64_t> lastSoundAt{0};
};

void Observe(const float* samples, int frames, void* context) {
  auto* probe = static_cast<Probe*>(context);
  for (int i = 0; i < frames * 2; ++i)
    if (samples[i] != 0) {
      const uint64_t now = SDL_GetPerformanceCounter();
      probe->lastSoundAt.store(now);
      if (probe->armed.exchange(false)) probe->heardAt.store(now);
      return;
    }
}

int App(const std::string& mode, int bufferFrames) {
  using namespace Quillmark;
  Probe probe;
  Platform::Sdl::WindowOptions options;
  options.audioBufferFrames = bufferFrames;
  options.renderObserver = &Observe;
  options.renderObserverContext = &probe;
  std::atomic<bool> sceneShown{false};
  options.onFirstScenePresented = [&] { sceneShown = true; };
  Platform::Sdl::Window window(options, TUNELET_BENCH_ASSETS);
  if (mode == "start-app") std::printf("first %f\n", Ms(Clock::now().time_since_epoch()));
  const long rssWindow = ResidentKb();
  Platform::Host host(window.services(), TUNELET_BENCH_ASSETS, 1);
  Tunelet::BuildScene(host);
  const long rssScene = ResidentKb();

  std::thread driver([&] {
    while (!sceneShown) std::this_thread::sleep_for(1ms);
    if (mode == "start-app") {
      std::printf("scene %f\n", Ms(Clock::now().time_since_epoch()));
    } else if (mode == "latency") {
      const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000;
      std::this_thread::sleep_for(500ms);
      std::vector<double> ms;
      for (int i = 0; i < 60; ++i) {
        // Start from silence, so the first non-zero sample is this press's.
        const auto giveUp = Clock::now() + 3s;
        while (Clock::now() < giveUp &&
               static_cast<double>(SDL_GetPerformanceCounter() - probe.lastSoundAt.load()) < 60 * perMs)
          std::this_thread::sleep_for(5ms);
        probe.heardAt = 0;
        probe.armed = true;
        const uint64_t pushed = SDL_GetPerformanceCounter();
        Push(SDL_MOUSEBUTTONDOWN, 92, 575);
        while (probe.heardAt == 0 && static_cast<double>(SDL_GetPerformanceCounter() - pushed) < 1000 * perMs)
          std::this_thread::sleep_for(100us);
        if (probe.heardAt) ms.push_back(static_cast<double>(probe.heardAt - pushed) / perMs);
        std::this_thread::sleep_for(30ms);
        Push(SDL_MOUSEBUTTONUP, 92, 575);
      }
      std::printf("latency %f %f %zu\n", Percentile(ms, 0.5), Percentile(ms, 0.99), ms.size());
    } else if (mode == "memory-app") {
      std::printf("rss-window %ld\nrss-scene %ld\nrss-shown %ld\n", rssWindow, rssScene, ResidentKb());
      // Every instrument button of the two rows of eight, each followed by a note on C.
      for (int i = 0; i < 16; ++i) {
        const int x = 20 + (i % 8) * 155 + 72, y = 120 + 10 + (i / 8) * 105 + 47;
        Push(SDL_MOUSEBUTTONDOWN, x, y);
        std::this_thread::sleep_for(30ms);
        Push(SDL_MOUSEBUTTONUP, x, y);
        std::this_thread::sleep_for(200ms);
        Push(SDL_MOUSEBUTTONDOWN, 92, 575);
        std::this_thread::sleep_for(100ms);
        Push(SDL_MOUSEBUTTONUP, 92, 575);
        std::this_thread::sleep_for(100ms);
      }
      std::this_thread::sleep_for(1s);
      std::printf("rss %ld\n", ResidentKb());
    } else if (mode == "idle-app") {
      // Past the start-up banner's wait, then nothing happens for ten seconds.
      std::this_thread::sleep_for(6s);
      const double before = CpuSeconds();
      std::this_thread::sleep_for(10s);
      std::printf("cpu %f\n", CpuSeconds() - before);
    }
    std::fflush(stdout);
    Push(SDL_QUIT);
  });
  window.Run(host, {});
  driver.join();
  return 0;
}

// ---- the parent ----

struct Output {
  std::string text;
  double startedMs = 0;
};

Output RunChild(const std::vector<std::string>& args) {
  Output out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  out.startedMs = Ms(Clock::now().time_since_epoch());
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

double Field(const std::string& text, const std::string& key, int index = 0) {
  const size_t at = text.find(key + " ");
  if (at == std::string::npos) return NAN;
  const char* p = text.c_str() + at + key.size() + 1;
  char* end = nullptr;
  double v = NAN;
  for (int i = 0; i <= index; ++i, p = end) v = std::strtod(p, &end);
  return v;
}

pid_t StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return -1;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) != "all") {
    const std::string mode = argv[1];
    if (mode.find("bare") != std::string::npos) return Bare(mode);
    return App(mode, argc >= 3 ? std::atoi(argv[2]) : 256);
  }
  pid_t xvfb = -1;
  const char* where = "$DISPLAY";
  if (!std::getenv("DISPLAY")) {
    xvfb = StartXvfb();
    where = "Xvfb";
    if (xvfb < 0) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      where = "SDL's dummy video driver";
    }
  }
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  std::printf("tunelet window bench, under %s\n", where);

  for (const char* frames : {"256", "512"}) {
    const Output o = RunChild({"tunelet_bench_window", "latency", frames});
    const double budget = std::atof(frames) * 1000 / 48000 + 2;
    std::printf("input -> first sample, %s frames: p50 %.2f ms, p99 %.2f ms over %.0f presses (goal p99 <= %.2f)\n",
                frames, Field(o.text, "latency"), Field(o.text, "latency", 1), Field(o.text, "latency", 2), budget);
  }

  constexpr int kStarts = 9;
  std::vector<double> app, bare, scene;
  for (int i = 0; i < kStarts; ++i) {
    const Output a = RunChild({"tunelet_bench_window", "start-app"});
    app.push_back(Field(a.text, "first") - a.startedMs);
    scene.push_back(Field(a.text, "scene") - a.startedMs);
    const Output b = RunChild({"tunelet_bench_window", "start-bare"});
    bare.push_back(Field(b.text, "first") - b.startedMs);
  }
  const double appMedian = Percentile(app, 0.5), bareMedian = Percentile(bare, 0.5);
  std::printf(
      "cold start -> first frame: tunelet %.1f ms, bare SDL %.1f ms, ratio %.2f (goal <= 1.25); "
      "-> scene shown %.1f ms (medians of %d)\n",
      appMedian, bareMedian, appMedian / bareMedian, Percentile(scene, 0.5), kStarts);

  // Twice: with the renderer SDL picks, and with SDL's software renderer, which leaves out the GL driver's
  // own memory (under Xvfb, Mesa's shader compiler).
  for (const bool software : {false, true}) {
    if (software) {
      setenv("SDL_RENDER_DRIVER", "software", 1);
      setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    const Output memory = RunChild({"tunelet_bench_window", "memory-app"});
    const double rssApp = Field(memory.text, "rss"), rssShown = Field(memory.text, "rss-shown");
    const double rssScene = Field(memory.text, "rss-scene");
    const double rssBare = Field(RunChild({"tunelet_bench_window", "memory-bare"}).text, "rss");
    std::printf(
        "resident after all 16 instruments%s: tunelet %.1f MB (scene built %.1f, first shown %.1f), bare "
        "SDL %.1f MB, +%.1f MB (goal <= +20)\n",
        software ? " (software renderer)" : "", rssApp / 1024, rssScene / 1024, rssShown / 1024, rssBare / 1024,
        (rssApp - rssBare) / 1024);
  }
  unsetenv("SDL_RENDER_DRIVER");
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");

  const double cpuApp = Field(RunChild({"tunelet_bench_window", "idle-app"}).text, "cpu");
  const double cpuBare = Field(RunChild({"tunelet_bench_window", "idle-bare"}).text, "cpu");
  std::printf(
      "idle CPU over 10 s: tunelet %.3f %% of a core, bare SDL polling every 16 ms %.3f %%, ratio %.2f "
      "(goal <= 0.2 %%)\n",
      cpuApp * 10, cpuBare * 10, cpuApp / cpuBare);

  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
