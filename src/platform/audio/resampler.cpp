#include "platform/audio/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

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
float Dot(const float* a, const float* b, int n) {
  float acc[8] = {};
  for (int i = 0; i < n; i += 8) {
    for (int j = 0; j < 8; ++j) acc[j] += a[i + j] * b[i + j];
  }
  return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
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

std::vector<float> Resample(const float* interleaved, int64_t frames, int channels, int srcRate, int dstRate) {
  if (frames <= 0 || channels <= 0 || srcRate <= 0 || dstRate <= 0) return {};
  const auto inCount = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  if (srcRate == dstRate) return std::vector<float>(interleaved, interleaved + inCount);

  const int g = std::gcd(srcRate, dstRate);
  const int64_t step = srcRate / g;  // source advance per output, in units of 1/den source samples
  const int64_t den = dstRate / g;
  const Kernel k = MakeKernel(srcRate, dstRate, static_cast<int>(den));

  // Planar copies padded with silence so every window reads inside its buffer.
  const int64_t padded = frames + k.taps + 2;
  std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels),
                                         std::vector<float>(static_cast<std::size_t>(padded), 0.0f));
  for (int c = 0; c < channels; ++c)
    for (int64_t i = 0; i < frames; ++i)
      planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i + k.half)] =
          interleaved[static_cast<std::size_t>(i) * channels + c];

  const int64_t outFrames = ResampledFrames(frames, srcRate, dstRate);
  std::vector<float> out(static_cast<std::size_t>(outFrames) * static_cast<std::size_t>(channels));
  for (int64_t n = 0; n < outFrames; ++n) {
    const int64_t pos = n * step;  // exact source position of output n, times den
    const int64_t base = pos / den;
    const int64_t rem = pos % den;
    // Window for base: source samples base - half + 1 .. base + half, i.e. padded index base + 1 onwards.
    const std::size_t start = static_cast<std::size_t>(base + 1);
    for (int c = 0; c < channels; ++c) {
      const float* x = planes[static_cast<std::size_t>(c)].data() + start;
      float y;
      if (!k.interpolate) {
        y = Dot(k.Row(static_cast<int>(rem)), x, k.taps);
      } else {
        const double at = static_cast<double>(rem) * k.phases / static_cast<double>(den);
        const int p = std::min(static_cast<int>(at), k.phases - 1);
        const auto w = static_cast<float>(at - p);
        const float y0 = Dot(k.Row(p), x, k.taps);
        const float y1 = Dot(k.Row(p + 1), x, k.taps);
        y = y0 + (y1 - y0) * w;
      }
      out[static_cast<std::size_t>(n) * channels + c] = y;
    }
  }
  return out;
}

}  // namespace Quillmark::Platform
