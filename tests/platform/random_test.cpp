// The seedable generator: the same seed gives the same numbers, and ranges keep their ends as documented.
#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <set>

namespace Quillmark::Platform {
namespace {

// Two generators with one seed must agree at every step. The third, seeded differently, only has
// to differ somewhere in the 100 draws.
TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint64_t x = a.Next();
    EXPECT_EQ(x, b.Next());
    differs |= x != c.Next();
  }
  EXPECT_TRUE(differs);
}

TEST(RandomTest, IntegerRangesAreHalfOpenAndCoverEveryValue) {
  Random r(1);
  std::set<int> seen;
  // With 8 possible values, 2000 draws leave practically no chance of missing one, and the fixed
  // seed makes the result repeatable.
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(0, 8);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 8);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its start";
  EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(RandomTest, FloatRangesStayInsideBothEnds) {
  Random r(9);
  // Each starts at the far end, so the first draw replaces both.
  float lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.Range(0.125f, 1.0f);
    ASSERT_GE(v, 0.125f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Each margin is about 0.005 of a span of 0.875, where even draws would land over a hundred
  // times in 20000.
  EXPECT_LT(lo, 0.13f);
  EXPECT_GT(hi, 0.995f);
}

}  // namespace
}  // namespace Quillmark::Platform
