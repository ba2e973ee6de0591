// The figures the host's audio layer is built around, named once so the loader, the resampler, the mixer, the
// tests and the benches all agree on them. Everything here is a compile-time constant.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quillmark::Platform {

// The mixer's only rate: every clip is converted to it once, at load, so the render loop never resamples.
inline constexpr int kMixRate = 48000;

// Voice table capacity, allocated once when the mixer is made.
inline constexpr int kMaxVoices = 512;

// Longest clip the loader accepts, counted after conversion to kMixRate: a file of `frames` at `rate` loads only
// if ResampledFrames(frames, rate, kMixRate) <= kMaxClipFrames. Checked on the header before anything is decoded;
// together with the rate range this bounds a load's time and memory (the worst, 20 s of 192 kHz stereo, is a
// 3.7 MB clip).
inline constexpr int kMaxClipSeconds = 20;
inline constexpr int64_t kMaxClipFrames = int64_t{kMaxClipSeconds} * kMixRate;

// Source rates the loader converts from; anything outside is refused rather than resampled absurdly.
inline constexpr int kMinSourceRate = 8000;
inline constexpr int kMaxSourceRate = 192000;

// The blocks a sound device is asked to write the mix in, in frames: the range a backend clamps the asked-for
// block to and the most it hands the mixer in one Render.
inline constexpr int kMinDeviceBlockFrames = 16;
inline constexpr int kMaxDeviceBlockFrames = 8192;

// Render works in chunks of this many frames so the mix buses stay in L1 whatever block the host asks for.
inline constexpr int kRenderChunkFrames = 256;

// A stopped voice fades out over 5 ms instead of cutting (a cut is an audible click).
inline constexpr int kStopRampFrames = kMixRate / 200;

// A stolen voice (every slot busy) fades over 2 ms while the new voice starts at once in its slot.
inline constexpr int kStealRampFrames = kMixRate / 500;

// Stolen voices still fading out; past this the oldest is cut short.
inline constexpr int kMaxFadingVoices = 64;

// Control-to-render command ring; a power of two so the indices wrap with a mask.
inline constexpr std::size_t kCommandRingCapacity = 2048;

// The master limiter leaves |x| <= knee untouched and bends smoothly towards 1.0 above it.
inline constexpr float kLimiterKnee = 0.75f;

// int16 sample to float: the same 1/32768 scale libsndfile uses, so int16 -> float -> int16 round-trips exactly.
inline constexpr float kSampleScale = 1.0f / 32768.0f;

// Resampler: Kaiser-windowed sinc, this many zero crossings each side, designed for this stopband attenuation.
inline constexpr int kResamplerZeroCrossings = 64;
inline constexpr double kResamplerStopbandDb = 90.0;
// Ratios needing more distinct phases than this use a table of this many phases with linear interpolation.
inline constexpr int kResamplerMaxPhases = 1024;

}  // namespace Quillmark::Platform
