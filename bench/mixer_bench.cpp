// Mixing cost, ours against SDL_mixer on the same clips in the same run: 0, 1, 16, 64 and 256 looping voices with
// staggered start offsets, 512-frame blocks, 48 kHz stereo out of mono clips, as the instrument banks are.
// Reported per voice-frame, gross and net of the 0-voice floor (ours: draining, bus clearing, limiter; SDL_mixer:
// its per-channel bookkeeping), from the quickest of the repetitions: a repetition a neighbour on the machine
// slowed only adds time, so the least disturbed is the truest.
//
// SDL_mixer mixes inside its device callback on SDL's audio thread. It runs on the "disk" driver writing to
// /dev/null with no delay, so callbacks come back to back; the time is taken from its music hook (called first
// inside the callback, after the buffer is cleared) to its post-mix hook (called last), i.e. channel mixing only.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench_support.hpp"
#include "platform/audio/mixer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Quillmark::Platform::Mixer;

constexpr int kBlock = 512;
constexpr int kClipCount = 8;  // eight mono instruments, 3 s each, like the rendered banks
const int kVoiceCounts[] = {0, 1, 16, 64, 256};

tunelet_bench::ScratchDir* gDir = nullptr;

std::filesystem::path ClipPath(int i) { return *gDir / ("clip" + std::to_string(i) + ".wav"); }

void MakeClips() {
  for (int i = 0; i < kClipCount; ++i) tunelet_bench::WriteToneWav(ClipPath(i), 110.0 * (i + 2), 3.0, 1);
}

// Each voice starts kBlock frames after the previous one, so voices sit at different offsets in their clips.
void BM_Tunelet(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<const Quillmark::Platform::AudioClip>> clips;
  for (int i = 0; i < kClipCount; ++i) {
    std::string error;
    clips.push_back(Quillmark::Platform::LoadAudioClip(ClipPath(i), &error));
    if (!clips.back()) return state.SkipWithError(error.c_str());
  }
  Mixer mixer;
  std::vector<float> out(2 * kBlock);
  for (int v = 0; v < voices; ++v) {
    mixer.Play(clips[static_cast<std::size_t>(v % kClipCount)], 0.5f, true);
    mixer.Render(out.data(), kBlock);
  }
  for (auto _ : state) {
    const auto t0 = Clock::now();
    mixer.Render(out.data(), kBlock);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(out.data());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  mixer.Collect();
}

// --- SDL_mixer, timed inside its own callback ---
std::atomic<uint64_t> gCallbacks{0};
std::atomic<int64_t> gLastMixNs{0};
thread_local Clock::time_point tMixStart;

void OnMixStart(void*, Uint8*, int) { tMixStart = Clock::now(); }
void OnMixEnd(void*, Uint8*, int) {
  gLastMixNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - tMixStart).count(),
                   std::memory_order_relaxed);
  gCallbacks.fetch_add(1, std::memory_order_release);
}

// Waits until a whole callback has run after this call (so a change made before it has been mixed once).
void WaitForWholeCallback() {
  const uint64_t seen = gCallbacks.load(std::memory_order_acquire);
  while (gCallbacks.load(std::memory_order_acquire) < seen + 2) std::this_thread::yield();
}

// The mixing time of a callback not sampled before: one callback per benchmark iteration.
int64_t NextCallbackNs(uint64_t& sampled) {
  while (gCallbacks.load(std::memory_order_acquire) <= sampled) std::this_thread::yield();
  sampled = gCallbacks.load(std::memory_order_acquire);
  return gLastMixNs.load(std::memory_order_relaxed);
}

void BM_SdlMixer(benchmark::State& state, Uint16 format) {
  const int voices = static_cast<int>(state.range(0));
  if (Mix_OpenAudioDevice(48000, format, 2, kBlock, nullptr, 0) != 0) return state.SkipWithError(Mix_GetError());
  Mix_AllocateChannels(256);
  std::vector<Mix_Chunk*> chunks;
  for (int i = 0; i < kClipCount; ++i) chunks.push_back(Mix_LoadWAV(ClipPath(i).c_str()));
  Mix_HookMusic(OnMixStart, nullptr);
  Mix_SetPostMix(OnMixEnd, nullptr);
  for (int v = 0; v < voices; ++v) {
    Mix_Volume(Mix_PlayChannel(v, chunks[static_cast<std::size_t>(v % kClipCount)], -1), MIX_MAX_VOLUME / 2);
    WaitForWholeCallback();
  }
  WaitForWholeCallback();
  uint64_t sampled = gCallbacks.load(std::memory_order_acquire);
  for (auto _ : state) state.SetIterationTime(static_cast<double>(NextCallbackNs(sampled)) * 1e-9);
  Mix_HaltChannel(-1);
  Mix_HookMusic(nullptr, nullptr);
  Mix_SetPostMix(nullptr, nullptr);
  for (Mix_Chunk* c : chunks) Mix_FreeChunk(c);
  Mix_CloseAudio();
}

// Each repetition is a fixed number of blocks, so a cheap configuration does not spin through thousands of SDL
// callbacks (each waits for the audio thread); ours costs no waiting, so it gets more. The summary quotes the
// quickest of the repetitions.
constexpr int kSdlBlocksPerRepetition = 400;
constexpr int kOurBlocksPerRepetition = 4000;
constexpr int kRepetitions = 5;

void Configure(benchmark::internal::Benchmark* b, int voices, int blocks) {
  b->Arg(voices)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(blocks)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true);
  tunelet_bench::AddMin(b);
}

void Register() {
  for (int v : kVoiceCounts) {
    Configure(benchmark::RegisterBenchmark("tunelet", BM_Tunelet), v, kOurBlocksPerRepetition);
    Configure(benchmark::RegisterBenchmark("sdl_mixer_s16", BM_SdlMixer, Uint16{AUDIO_S16SYS}), v,
              kSdlBlocksPerRepetition);
    Configure(benchmark::RegisterBenchmark("sdl_mixer_f32", BM_SdlMixer, Uint16{AUDIO_F32SYS}), v,
              kSdlBlocksPerRepetition);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  setenv("SDL_DISKAUDIODELAY", "0", 0);
  // The disk driver announces itself on every open; the driver in use is printed once below instead.
  SDL_LogSetOutputFunction(
      [](void*, int category, SDL_LogPriority, const char* message) {
        if (category != SDL_LOG_CATEGORY_AUDIO) std::fprintf(stderr, "%s\n", message);
      },
      nullptr);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("SDL audio driver: %s\n", SDL_GetCurrentAudioDriver());
  tunelet_bench::ScratchDir dir;
  gDir = &dir;
  MakeClips();

  Register();
  benchmark::Initialize(&argc, argv);
  tunelet_bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto quickest = [&](const char* name, int voices) {
    return reporter.MinNs(std::string(name) + "/" + std::to_string(voices));
  };
  const double floorOurs = quickest("tunelet", 0);
  const double floorS16 = quickest("sdl_mixer_s16", 0);
  const double floorF32 = quickest("sdl_mixer_f32", 0);
  std::printf(
      "\nns per voice-frame, quickest of %d repetitions (%d-frame blocks). gross = whole block / (voices x "
      "frames); "
      "net = after subtracting the 0-voice block\n",
      kRepetitions, kBlock);
  std::printf("%6s | %9s %9s | %13s %13s | %13s %13s | %s\n", "voices", "ours", "ours net", "sdl s16",
              "sdl s16 net", "sdl f32", "sdl f32 net", "best sdl / ours (net)");
  std::printf("%6s | %9.0f %9s | %13.0f %13s | %13.0f %13s | ns per 512-frame block\n", "0", floorOurs, "",
              floorS16, "", floorF32, "");
  for (int v : kVoiceCounts) {
    if (v == 0) continue;
    const double vf = static_cast<double>(v) * kBlock;
    const double ours = quickest("tunelet", v) / vf;
    const double oursNet = (quickest("tunelet", v) - floorOurs) / vf;
    const double s16 = quickest("sdl_mixer_s16", v) / vf;
    const double s16Net = (quickest("sdl_mixer_s16", v) - floorS16) / vf;
    const double f32 = quickest("sdl_mixer_f32", v) / vf;
    const double f32Net = (quickest("sdl_mixer_f32", v) - floorF32) / vf;
    std::printf("%6d | %9.3f %9.3f | %13.3f %13.3f | %13.3f %13.3f | %.1fx\n", v, ours, oursNet, s16, s16Net, f32,
                f32Net, std::min(s16Net, f32Net) / oursNet);
  }
  SDL_Quit();
  benchmark::Shutdown();
  return 0;
}
