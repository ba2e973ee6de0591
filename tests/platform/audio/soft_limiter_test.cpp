// The master limiter's curve: identity under the knee, bounded and smooth above it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/soft_limiter.hpp"

namespace tunelet_audio_test {
namespace {

using Quillmark::Platform::kLimiterKnee;
using Quillmark::Platform::SoftLimit;

TEST(SoftLimit, IsBitExactIdentityUpToTheKnee) {
  // Every float from 0 to the knee (about a billion of them would be slow; step through the bit patterns).
  const uint32_t last = std::bit_cast<uint32_t>(kLimiterKnee);
  for (uint32_t bits = 0; bits <= last; bits += 997) {
    const float x = std::bit_cast<float>(bits);
    ASSERT_EQ(std::bit_cast<uint32_t>(SoftLimit(x)), bits) << x;
    ASSERT_EQ(std::bit_cast<uint32_t>(SoftLimit(-x)), std::bit_cast<uint32_t>(-x)) << -x;
  }
  EXPECT_EQ(SoftLimit(kLimiterKnee), kLimiterKnee);
  EXPECT_EQ(SoftLimit(-kLimiterKnee), -kLimiterKnee);
}

TEST(SoftLimit, AboveTheKneeIsMonotonicBoundedAndOdd) {
  float previous = kLimiterKnee;
  for (float x = kLimiterKnee; x < 600.0f; x *= 1.0005f) {
    const float y = SoftLimit(x);
    ASSERT_GE(y, previous) << x;
    ASSERT_LE(y, 1.0f) << x;
    ASSERT_LE(y, x) << x;
    ASSERT_EQ(SoftLimit(-x), -y) << x;
    previous = y;
  }
  EXPECT_GT(SoftLimit(8.0f), 0.999f);  // it does use the headroom
}

TEST(SoftLimit, SlopeAndCurvatureContinueAcrossTheKnee) {
  const double h = 1e-3;
  const double k = kLimiterKnee;
  auto f = [](double x) { return static_cast<double>(SoftLimit(static_cast<float>(x))); };
  EXPECT_NEAR((f(k + h) - f(k)) / h, 1.0, 5e-3);                          // slope 1 on both sides
  EXPECT_NEAR((f(k + 2 * h) - 2 * f(k + h) + f(k)) / (h * h), 0.0, 0.2);  // no kink in the curvature
}

TEST(SoftLimit, ExtremesGiveFiniteBoundedOutput) {
  struct Row {
    float in;
    float expect;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Row& r : {Row{inf, 1.0f}, Row{-inf, -1.0f}, Row{std::numeric_limits<float>::max(), 1.0f},
                       Row{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Row{1e30f, 1.0f}}) {
    const float y = SoftLimit(r.in);
    EXPECT_FALSE(std::isnan(y)) << r.in;
    EXPECT_EQ(y, r.expect) << r.in;
  }
}

// The mixer limits four samples at a time; that path must be the same function, bit for bit.
TEST(SoftLimit, FourLaneVersionMatchesBitForBit) {
  using Quillmark::Platform::Float4;
  using Quillmark::Platform::SoftLimit4;
  std::vector<float> xs = {0.0f,
                           -0.0f,
                           kLimiterKnee,
                           -kLimiterKnee,
                           std::nextafter(kLimiterKnee, 1.0f),
                           1.0f,
                           -1.0f,
                           300.0f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::denorm_min()};
  for (float x = -40.0f; x < 40.0f; x += 0.00390625f * 1.37f) xs.push_back(x);
  while (xs.size() % 4) xs.push_back(0.5f);
  for (std::size_t i = 0; i < xs.size(); i += 4) {
    const Float4 in = {xs[i], xs[i + 1], xs[i + 2], xs[i + 3]};
    const Float4 out = SoftLimit4(in);
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(SoftLimit(xs[i + k]))) << xs[i + k];
  }
}

}  // namespace
}  // namespace tunelet_audio_test
