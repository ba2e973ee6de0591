#include "platform/audio/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <numeric>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TUNELET_HAVE_AVX2_DOT 1
#else
#define TUNELET_HAVE_AVX2_DOT 0
#endif

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform {
namespace {

// Zeroth-order modified Bessel function of the first kind, by its power series (converges fast for beta < 20).
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 64; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// Dot product with eight independent partial sums so the compiler can keep several multiply-adds in flight (and
// vectorise them) without reassociating a single accumulator. `n` is a multiple of eight.
float DotPortable(const float* a, const float* b, int n) {
  float acc[8] = {};
  for (int i = 0; i < n; i += 8) {
    for (int j = 0; j < 8; ++j) acc[j] += a[i + j] * b[i + j];
  }
  return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

#if TUNELET_HAVE_AVX2_DOT
// The same with 256-bit fused multiply-adds where the processor has them: a 192 kHz clip needs about a thousand
// million of these products and this is most of its load time. Four accumulators cover the FMA latency; the sums
// differ from the portable ones only in rounding.
__attribute__((target("avx2,fma"))) float DotAvx2(const float* a, const float* b, int n) {
  __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps(), acc2 = _mm256_setzero_ps(),
         acc3 = _mm256_setzero_ps();
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
    acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), acc1);
    acc2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16), acc2);
    acc3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24), acc3);
  }
  for (; i < n; i += 8) acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), acc0);
  const __m256 s = _mm256_add_ps(_mm256_add_ps(acc0, acc1), _mm256_add_ps(acc2, acc3));
  __m128 q = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  q = _mm_add_ps(q, _mm_movehl_ps(q, q));
  q = _mm_add_ss(q, _mm_shuffle_ps(q, q, 1));
  return _mm_cvtss_f32(q);
}
#endif

// Up to this many windows share one pass over a filter row: each row vector is loaded once for all of them, which
// matters because a single dot product is bound by its two loads per multiply-add.
constexpr int kMaxWindows = 8;

// out[w] = dot(row, windows[w]) for w < count.
using DotManyFn = void (*)(const float* row, const float* const* windows, int count, int n, float* out);

void DotManyPortable(const float* row, const float* const* windows, int count, int n, float* out) {
  for (int w = 0; w < count; ++w) out[w] = DotPortable(row, windows[w], n);
}

#if TUNELET_HAVE_AVX2_DOT
__attribute__((target("avx2,fma"))) inline float HorizontalSum(__m256 v) {
  __m128 q = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  q = _mm_add_ps(q, _mm_movehl_ps(q, q));
  q = _mm_add_ss(q, _mm_shuffle_ps(q, q, 1));
  return _mm_cvtss_f32(q);
}

// K windows, one accumulator each: from three windows on there are enough independent sums to hide the FMA
// latency. `n` is a multiple of eight.
template <int K>
__attribute__((target("avx2,fma"))) void DotManyAvx2(const float* row, const float* const* windows, int n,
                                                     float* out) {
  __m256 acc[K];
  for (int w = 0; w < K; ++w) acc[w] = _mm256_setzero_ps();
  for (int i = 0; i < n; i += 8) {
    const __m256 r = _mm256_loadu_ps(row + i);
    for (int w = 0; w < K; ++w) acc[w] = _mm256_fmadd_ps(r, _mm256_loadu_ps(windows[w] + i), acc[w]);
  }
  for (int w = 0; w < K; ++w) out[w] = HorizontalSum(acc[w]);
}

__attribute__((target("avx2,fma"))) void DotManyAvx2Any(const float* row, const float* const* windows, int count,
                                                        int n, float* out) {
  switch (count) {
    case 1: out[0] = DotAvx2(row, windows[0], n); break;
    case 2:
      out[0] = DotAvx2(row, windows[0], n);
      out[1] = DotAvx2(row, windows[1], n);
      break;
    case 3: DotManyAvx2<3>(row, windows, n, out); break;
    case 4: DotManyAvx2<4>(row, windows, n, out); break;
    case 5: DotManyAvx2<5>(row, windows, n, out); break;
    case 6: DotManyAvx2<6>(row, windows, n, out); break;
    case 7: DotManyAvx2<7>(row, windows, n, out); break;
    default: DotManyAvx2<8>(row, windows, n, out); break;
  }
}
#endif

DotManyFn ChooseDotMany() {
#if TUNELET_HAVE_AVX2_DOT
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return DotManyAvx2Any;
#endif
  return DotManyPortable;
}

struct Kernel {
  int half = 0;    // taps each side of the interpolation point
  int taps = 0;    // 2 * half rounded up to a multiple of eight (the tail is zero)
  int phases = 0;  // table rows; exact ratios use one row per phase, others interpolate between rows
  bool interpolate = false;
  std::vector<float> table;  // (phases + interpolate) rows of `taps`
  const float* Row(int p) const { return table.data() + static_cast<std::size_t>(p) * taps; }
};

// Row p holds h(k - half + 1 - phase) for phase = p / phases: the weights of source samples around the point.
Kernel MakeKernel(int srcRate, int dstRate, int exactPhases) {
  const double nyquist = 0.5 * std::min(1.0, static_cast<double>(dstRate) / srcRate);
  // Kaiser design: the transition band is proportional to the cutoff; place the stopband edge on the lower Nyquist.
  const double relTransition = (kResamplerStopbandDb - 7.95) / (14.357 * kResamplerZeroCrossings);
  const double cutoff = nyquist / (1.0 + relTransition / 2.0);
  const double beta = 0.1102 * (kResamplerStopbandDb - 8.7);
  const double reach = kResamplerZeroCrossings / (2.0 * cutoff);  // window half-width in source samples
  const double i0Beta = BesselI0(beta);

  Kernel k;
  k.half = static_cast<int>(std::ceil(reach));
  k.taps = (2 * k.half + 7) / 8 * 8;
  k.interpolate = exactPhases > kResamplerMaxPhases;
  k.phases = k.interpolate ? kResamplerMaxPhases : exactPhases;
  const int rows = k.phases + (k.interpolate ? 1 : 0);
  k.table.assign(static_cast<std::size_t>(rows) * k.taps, 0.0f);
  std::vector<double> row(static_cast<std::size_t>(k.taps));
  for (int p = 0; p < rows; ++p) {
    const double phase = static_cast<double>(p) / k.phases;
    double sum = 0.0;
    for (int i = 0; i < 2 * k.half; ++i) {
      const double t = (i - k.half + 1) - phase;
      double h = 0.0;
      if (std::fabs(t) < reach) {
        const double x = 2.0 * cutoff * t;
        const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double r = t / reach;
        h = 2.0 * cutoff * sinc * BesselI0(beta * std::sqrt(1.0 - r * r)) / i0Beta;
      }
      row[static_cast<std::size_t>(i)] = h;
      sum += h;
    }
    // Normalising each row makes the DC gain exactly one whatever the phase.
    for (int i = 0; i < 2 * k.half; ++i)
      k.table[static_cast<std::size_t>(p) * k.taps + i] =
          static_cast<float>(row[static_cast<std::size_t>(i)] / sum);
  }
  return k;
}

}  // namespace

int64_t ResampledFrames(int64_t frames, int srcRate, int dstRate) {
  if (frames <= 0 || srcRate <= 0 || dstRate <= 0) return 0;
  return (frames * dstRate + srcRate / 2) / srcRate;
}

// Padded stream: index j holds source sample j - half (silence before the start and after the end). Output n reads
// padded indices base + 1 .. base + taps, base = floor(n * step / den). `planes` holds padded indices
// [origin, origin + length) of each channel; what no later output reads is dropped after each block.
struct StreamResampler::State {
  static constexpr int64_t kBlock = 4096;  // input frames taken in at a time

  int channels = 0;
  int srcRate = 0, dstRate = 0;
  int64_t step = 1, den = 1;  // source advance per output, in 1/den source samples
  bool copy = false;          // equal rates
  Kernel k;
  DotManyFn dotMany = DotManyPortable;
  std::vector<std::vector<float>> planes;
  int64_t origin = 0, length = 0;
  int64_t pushed = 0;  // source frames taken in
  int64_t next = 0;    // next output frame
  bool finished = false;
  std::vector<float> out;

  // Appends `frames` (<= kBlock) interleaved frames, or silence when `interleaved` is null.
  void Append(const float* interleaved, int64_t frames) {
    for (int c = 0; c < channels; ++c) {
      float* dst = planes[static_cast<std::size_t>(c)].data() + length;
      if (interleaved == nullptr) {
        std::fill(dst, dst + frames, 0.0f);
      } else {
        for (int64_t i = 0; i < frames; ++i) dst[i] = interleaved[i * channels + c];
      }
    }
    length += frames;
  }

  // Computes every output whose window lies in the planes, up to `limit` outputs in all. With an integer ratio
  // (96 or 192 kHz to 48 kHz) every output uses the same filter row, so outputs go in fixed groups, all channels
  // together, through one pass over the row. The groups are fixed by output index, not by what a block happened
  // to hold, so the result does not depend on how the input was split.
  void Produce(int64_t limit) {
    const int64_t end = origin + length;
    const int groupMax = den == 1 ? std::max(1, kMaxWindows / channels) : 1;
    const float* windows[kMaxWindows];
    float y[kMaxWindows];
    float y1[kMaxWindows];
    while (next < limit) {
      const int64_t rem = next * step % den;
      const int frames = static_cast<int>(std::min<int64_t>(groupMax - next % groupMax, limit - next));
      if ((next + frames - 1) * step / den + 1 + k.taps > end) break;  // the group's last window is not all here
      for (int f = 0; f < frames; ++f) {
        const int64_t base = (next + f) * step / den;
        for (int c = 0; c < channels; ++c)
          windows[f * channels + c] = planes[static_cast<std::size_t>(c)].data() + (base + 1 - origin);
      }
      const int count = frames * channels;
      if (!k.interpolate) {
        dotMany(k.Row(static_cast<int>(rem)), windows, count, k.taps, y);
      } else {
        const double at = static_cast<double>(rem) * k.phases / static_cast<double>(den);
        const int p = std::min(static_cast<int>(at), k.phases - 1);
        const auto w = static_cast<float>(at - p);
        dotMany(k.Row(p), windows, count, k.taps, y);
        dotMany(k.Row(p + 1), windows, count, k.taps, y1);
        for (int i = 0; i < count; ++i) y[i] = y[i] + (y1[i] - y[i]) * w;
      }
      out.insert(out.end(), y, y + count);
      next += frames;
    }
    // Keep only what the next output reads onwards.
    const int64_t keepFrom = std::min(next * step / den + 1, origin + length);
    const int64_t drop = keepFrom - origin;
    if (drop <= 0) return;
    for (auto& plane : planes)
      std::memmove(plane.data(), plane.data() + drop, static_cast<std::size_t>(length - drop) * sizeof(float));
    origin = keepFrom;
    length -= drop;
  }
};

StreamResampler::StreamResampler(int channels, int srcRate, int dstRate) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.channels = std::max(channels, 0);
  s.srcRate = srcRate;
  s.dstRate = dstRate;
  if (srcRate <= 0 || dstRate <= 0 || srcRate == dstRate) {
    s.copy = true;
    return;
  }
  const int g = std::gcd(srcRate, dstRate);
  s.step = srcRate / g;
  s.den = dstRate / g;
  s.k = MakeKernel(srcRate, dstRate, static_cast<int>(s.den));
  s.dotMany = ChooseDotMany();
  // Between blocks fewer than `taps` frames stay; a block or the closing silence (taps + 2) is added on top.
  s.planes.assign(static_cast<std::size_t>(s.channels),
                  std::vector<float>(static_cast<std::size_t>(State::kBlock + 2 * s.k.taps + 2), 0.0f));
  s.length = s.k.half;  // the silence before the first sample
  s.out.reserve(static_cast<std::size_t>((State::kBlock * s.den / s.step + 2) * s.channels));
}

StreamResampler::~StreamResampler() = default;

std::span<const float> StreamResampler::Push(const float* interleaved, int64_t frames) {
  State& s = *state_;
  s.out.clear();
  if (frames <= 0 || s.channels == 0 || s.finished) return {};
  if (s.copy) {
    s.out.assign(interleaved, interleaved + frames * s.channels);
    return s.out;
  }
  for (int64_t at = 0; at < frames; at += State::kBlock) {
    const int64_t n = std::min(State::kBlock, frames - at);
    s.Append(interleaved + at * s.channels, n);
    s.pushed += n;
    s.Produce(std::numeric_limits<int64_t>::max());
  }
  return s.out;
}

std::span<const float> StreamResampler::Finish() {
  State& s = *state_;
  s.out.clear();
  if (s.copy || s.finished || s.channels == 0) return {};
  s.finished = true;
  s.Append(nullptr, s.k.taps + 2);
  s.Produce(ResampledFrames(s.pushed, s.srcRate, s.dstRate));
  return s.out;
}

std::vector<float> Resample(const float* interleaved, int64_t frames, int channels, int srcRate, int dstRate) {
  if (frames <= 0 || channels <= 0 || srcRate <= 0 || dstRate <= 0) return {};
  const auto inCount = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  if (srcRate == dstRate) return std::vector<float>(interleaved, interleaved + inCount);
  StreamResampler stream(channels, srcRate, dstRate);
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(ResampledFrames(frames, srcRate, dstRate)) * channels);
  const auto pushed = stream.Push(interleaved, frames);
  out.insert(out.end(), pushed.begin(), pushed.end());
  const auto rest = stream.Finish();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace Quillmark::Platform
