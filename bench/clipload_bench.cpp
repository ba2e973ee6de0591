// Clip loading on the fast path: a 3 s mono 16-bit 48 kHz WAV, warm in the page cache, loaded by LoadAudioClip and
// by SDL_LoadWAV (which also returns the file's own samples untouched). libsndfile's bare open + read is shown
// for reference: it is the floor our loader's checks and allocation sit on.
// And the slowest file the loader accepts: 20 s of stereo 32-bit float at 192 kHz, decoded and resampled to
// 48 kHz on the thread that asked for it (a tap), so it must stay under 50 ms; shown against the typical clip.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench_support.hpp"
#include "platform/audio/clip.hpp"

namespace {

std::filesystem::path gFile;
std::filesystem::path gWorstFile;

void LoadRepeatedly(benchmark::State& state, const std::filesystem::path& file) {
  for (auto _ : state) {
    std::string error;
    auto clip = Quillmark::Platform::LoadAudioClip(file, &error);
    if (!clip) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(clip->samples.data());
  }
}

void BM_LoadAudioClip(benchmark::State& state) { LoadRepeatedly(state, gFile); }
void BM_LoadWorstAcceptedClip(benchmark::State& state) { LoadRepeatedly(state, gWorstFile); }

// Full-scale content up to the top of the band, so the resampler's work is the real work (no silent shortcuts).
void WriteWorstWav(const std::filesystem::path& file) {
  constexpr int kRate = 192000;
  constexpr sf_count_t kFrames = 20 * kRate;
  std::vector<float> samples(static_cast<std::size_t>(kFrames) * 2);
  uint32_t noise = 12345;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    samples[i] = static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 1.6f - 0.8f;
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) throw std::runtime_error("cannot write " + file.string());
  sf_writef_float(sf, samples.data(), kFrames);
  sf_close(sf);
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
  gWorstFile = dir / "worst.wav";
  WriteWorstWav(gWorstFile);
  std::printf("worst accepted file: 20 s stereo 32-bit float 192 kHz, %ju bytes\n",
              static_cast<uintmax_t>(std::filesystem::file_size(gWorstFile)));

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
  benchmark::RegisterBenchmark("LoadAudioClip/worst_accepted", BM_LoadWorstAcceptedClip)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3)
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
  const double worst = reporter.MedianNs("LoadAudioClip/worst_accepted") / 1e6;
  std::printf("Worst accepted clip: median %.1f ms (limit 50 ms), %.0fx the typical clip's %.1f us\n", worst,
              worst * 1e3 / ours, ours);
  benchmark::Shutdown();
  return 0;
}
