// Clip loading on the fast path: a 3 s mono 16-bit 48 kHz WAV, warm in the page cache, loaded by LoadAudioClip and
// by SDL_LoadWAV (which also returns the file's own samples untouched). libsndfile's bare open + read is shown
// for reference: it is the floor our loader's checks and allocation sit on.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdio>
#include <vector>

#include "bench_support.hpp"
#include "platform/audio/clip.hpp"

namespace {

std::filesystem::path gFile;

void BM_LoadAudioClip(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto clip = Quillmark::Platform::LoadAudioClip(gFile, &error);
    if (!clip) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(clip->samples.data());
  }
}

void BM_SdlLoadWav(benchmark::State& state) {
  for (auto _ : state) {
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(gFile.c_str(), &format, &buffer, &length)) return state.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(buffer);
    SDL_FreeWAV(buffer);
  }
}

void BM_SndfileOpenReadShort(benchmark::State& state) {
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(gFile.c_str(), SFM_READ, &info);
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(sf, samples.data(), info.frames);
    sf_close(sf);
    benchmark::DoNotOptimize(samples.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  tunelet_bench::ScratchDir dir;
  gFile = dir / "note.wav";
  tunelet_bench::WriteToneWav(gFile, 440.0, 3.0, 1);
  std::printf("file: 3 s mono 16-bit 48 kHz, %ju bytes\n",
              static_cast<uintmax_t>(std::filesystem::file_size(gFile)));

  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> benches[] = {{"LoadAudioClip", BM_LoadAudioClip},
                                                {"SDL_LoadWAV", BM_SdlLoadWav},
                                                {"sf_open+sf_readf_short", BM_SndfileOpenReadShort}};
  for (const auto& [name, fn] : benches)
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  tunelet_bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double ours = reporter.MedianNs("LoadAudioClip") / 1e3;
  const double sdl = reporter.MedianNs("SDL_LoadWAV") / 1e3;
  const double sf = reporter.MedianNs("sf_open+sf_readf_short") / 1e3;
  std::printf("\nMedian load time: LoadAudioClip %.1f us, SDL_LoadWAV %.1f us, sf_open+sf_readf_short %.1f us\n",
              ours, sdl, sf);
  std::printf("LoadAudioClip / SDL_LoadWAV = %.2fx (target <= 1.5x)\n", ours / sdl);
  benchmark::Shutdown();
  return 0;
}
