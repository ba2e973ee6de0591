// Sample-rate conversion for the loader: a Kaiser-windowed sinc interpolator, run once per clip at load.
// Promises: pitch and length are kept (output frames = round(frames * dstRate / srcRate)); the passband is flat to
// about 0.91 of the lower Nyquist; everything above the lower Nyquist is attenuated by about kResamplerStopbandDb,
// so neither aliases nor images land in the output; DC gain is exactly one. Rational ratios with few phases
// (44.1 k, 22.05 k, 32 k, 96 k, ... to 48 k) use exact per-phase filters; others interpolate between
// kResamplerMaxPhases precomputed phases.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Quillmark::Platform {

int64_t ResampledFrames(int64_t frames, int srcRate, int dstRate);

// The same conversion fed in blocks, so a long file never needs a whole-length copy: the loader decodes a block,
// pushes it, and stores what comes out. Memory is the filter table and a few blocks, whatever the length.
// Output is identical to Resample() over the concatenated input. All of the input must be pushed before Finish.
class StreamResampler {
 public:
  StreamResampler(int channels, int srcRate, int dstRate);
  ~StreamResampler();
  StreamResampler(const StreamResampler&) = delete;
  StreamResampler& operator=(const StreamResampler&) = delete;

  // Takes `frames` interleaved frames and returns the interleaved output frames now ready; the span stays valid
  // until the next call.
  std::span<const float> Push(const float* interleaved, int64_t frames);
  // The input has ended: the output that depended on samples past the end (taken as silence).
  std::span<const float> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `interleaved` holds frames * channels samples; returns ResampledFrames(...) * channels samples, interleaved.
// Samples outside the input are taken as silence. Equal rates return a copy.
std::vector<float> Resample(const float* interleaved, int64_t frames, int channels, int srcRate, int dstRate);

}  // namespace Quillmark::Platform
