// Sample-rate conversion for the loader: a Kaiser-windowed sinc interpolator, run once per clip at load.
// Promises: pitch and length are kept (output frames = round(frames * dstRate / srcRate)); the passband is flat to
// about 0.91 of the lower Nyquist; everything above the lower Nyquist is attenuated by about kResamplerStopbandDb,
// so neither aliases nor images land in the output; DC gain is exactly one. Rational ratios with few phases
// (44.1 k, 22.05 k, 32 k, 96 k, ... to 48 k) use exact per-phase filters; others interpolate between
// kResamplerMaxPhases precomputed phases.
#pragma once

#include <cstdint>
#include <vector>

namespace Quillmark::Platform {

int64_t ResampledFrames(int64_t frames, int srcRate, int dstRate);

// `interleaved` holds frames * channels samples; returns ResampledFrames(...) * channels samples, interleaved.
// Samples outside the input are taken as silence. Equal rates return a copy.
std::vector<float> Resample(const float* interleaved, int64_t frames, int channels, int srcRate, int dstRate);

}  // namespace Quillmark::Platform
