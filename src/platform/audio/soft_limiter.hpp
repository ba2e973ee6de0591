// The master bus's last stage: keeps any number of voices from clipping without touching a quiet mix.
// Promises: SoftLimit(x) == x bit for bit when |x| <= kLimiterKnee; above it the curve is odd, monotonic, smooth
// (value, slope and curvature continue across the knee) and approaches 1.0 without ever exceeding it; NaN gives 0.
// SoftLimit4 is the same function on four lanes, bit for bit.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform {

inline constexpr float kLimiterHeadroom = 1.0f - kLimiterKnee;

// Above the knee, with u the distance past it in units of headroom: y = 1 - headroom / (1 + u + u^2).
// At u = 0 that is the knee with slope 1 and curvature 0. The knee test compares the magnitude's bits as an
// integer: no floating-point compare means nothing the compiler must keep conditional, so the curve is computed
// for every sample and selected with masks.
inline constexpr int32_t kLimiterKneeBits = std::bit_cast<int32_t>(kLimiterKnee);
inline constexpr int32_t kFloatInfinityBits = 0x7F800000;
inline constexpr int32_t kFloatMagnitudeMask = 0x7FFFFFFF;

inline float SoftLimit(float x) {
  const int32_t bits = std::bit_cast<int32_t>(x);
  const int32_t mag = bits & kFloatMagnitudeMask;
  const float u = (std::bit_cast<float>(mag) - kLimiterKnee) * (1.0f / kLimiterHeadroom);
  const float bent = 1.0f - kLimiterHeadroom / (1.0f + u + u * u);
  const int32_t above = mag > kLimiterKneeBits ? -1 : 0;
  const int32_t nan = mag > kFloatInfinityBits ? -1 : 0;
  const int32_t y = ((std::bit_cast<int32_t>(bent) & above) | (mag & ~above)) & ~nan;
  return std::bit_cast<float>(y | (bits & INT32_MIN));
}

// Four floats in one SSE register (GCC and Clang vector extensions): the bus loop runs SoftLimit4 explicitly
// rather than hoping the auto-vectoriser takes a loop with a division in it.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

inline Float4 SoftLimit4(Float4 x) {
  const Int4 bits = std::bit_cast<Int4>(x);
  const Int4 mag = bits & kFloatMagnitudeMask;
  const Float4 u = (std::bit_cast<Float4>(mag) - kLimiterKnee) * (1.0f / kLimiterHeadroom);
  const Float4 bent = 1.0f - kLimiterHeadroom / (1.0f + u + u * u);
  const Int4 above = mag > kLimiterKneeBits;  // lanes of -1 or 0
  const Int4 nan = mag > kFloatInfinityBits;
  const Int4 y = ((std::bit_cast<Int4>(bent) & above) | (mag & ~above)) & ~nan;
  return std::bit_cast<Float4>(y | (bits & INT32_MIN));
}

}  // namespace Quillmark::Platform
