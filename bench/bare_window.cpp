// The bare peer of the window bench: a program of its own that links only SDL, opens a window the size asked
// for, draws one frame with the renderer asked for and presents it, as any SDL program at its least would.
//   bare_window start|memory|idle WxH software|accelerated
// start: prints "first MS" (steady clock) once the frame is presented; memory: "rss KB" after it; idle: "cpu S"
// over 10 s of polling events every 16 ms.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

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

double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "start";
  int w = 1280, h = 800;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &w, &h) != 2) return 2;
  const bool software = argc > 3 && std::strcmp(argv[3], "software") == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  if (!window) return 1;
  SDL_Renderer* renderer = nullptr;
  if (!software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  if (mode == "start") {
    std::printf("first %f\n", SteadyMs());
  } else if (mode == "memory") {
    std::printf("rss %ld\n", ResidentKb());
  } else if (mode == "idle") {
    const double until = SteadyMs() + 10000, before = CpuSeconds();
    while (SteadyMs() < until) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      SDL_Delay(16);
    }
    std::printf("cpu %f\n", CpuSeconds() - before);
  }
  std::fflush(stdout);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
