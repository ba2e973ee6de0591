// Flourishes: motions drawn over an object's placement that never move what a pointer hits, followed by the
// object's children, asking for frames only while they run.
#include "platform/flourish.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/animator.hpp"
#include "platform/headless/headless_host.hpp"

namespace Quillmark::Platform {
namespace {

// Plays motions on a key in a headless host and compares, as the clock is stepped, where the key
// is drawn, where a pointer hits it and when the flourish next asks for a frame. The fixture
// builds the key, its child label and the flourish, and Watch steps through a span gathering the
// extremes of what was drawn. Tests call Play first and step afterwards, since every question is
// put for the clock's current time. A step of 1/64 s is exact in binary, so 64 of them make a
// whole second without drift.
constexpr double kStep = 1.0 / 64;
using Motion = Flourish::Motion;

class FlourishTest : public ::testing::Test {
 protected:
  FlourishTest() {
    key.rect = Placement::Box(100, 200, 100, 400);
    // Pinned to the key's bottom edge, so Watch can compare the two bottoms to see whether the
    // child follows the drawn parent.
    label.rect = {{0, 1}, {1, 1}, {0, -40}, {0, 0}};
    headless.StepFrame();  // the flourish's scene-start step
  }
  double Now() { return headless.host().clock().time; }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) headless.StepFrame();
  }
  // The widest the key is drawn, and the furthest its left edge moves, over the next `seconds`; each frame
  // also checks that the hit rect and the child's place on the key stay as they were.
  struct Extent {
    // The starting values are beyond any real extent, so the first frame watched replaces all
    // four.
    float widest = 0, narrowest = 1e9f, leftmost = 1e9f, rightmost = -1e9f;
  };
  Extent Watch(double seconds) {
    Extent e;
    const Rect still = key.WorldRect();
    // Looks before it steps, so the frame at the very start counts and the one at the end does
    // not. The 1e-9 keeps a rounding error in the sum from adding a frame.
    for (double until = Now() + seconds; Now() < until - 1e-9; Step()) {
      const Rect d = DrawnRect(key, Now());
      e.widest = std::max(e.widest, d.w);
      e.narrowest = std::min(e.narrowest, d.w);
      e.leftmost = std::min(e.leftmost, d.x);
      e.rightmost = std::max(e.rightmost, d.x);
      EXPECT_EQ(key.WorldRect(), still) << "what a pointer hits never moves";
      const Rect child = DrawnRect(label, Now());
      EXPECT_FLOAT_EQ(child.y + child.h, d.y + d.h) << "the child is drawn on its parent as drawn";
    }
    return e;
  }

  // Members initialise in this order: the host must exist before the objects made in its scene,
  // and the key before its label and flourish.
  HeadlessHost headless{{}, 1, kStep};
  Object& key = headless.host().scene().CreateObject("key");
  Object& label = headless.host().scene().CreateObject("label", &key);
  Flourish& flourish = key.AddComponent<Flourish>();
};

TEST_F(FlourishTest, EachMotionChangesOnlyTheDrawingWithinItsBoundsAndForItsTime) {
  const struct {
    Motion motion;
    double seconds;
    float minWidth, maxWidth;  // of a 100 wide key
    // A key scaled about its centre moves its left edge by half the change in width: 106 wide
    // shifts it 3, and shrinking to 0 shifts it 50, to the centre.
    float maxShift;            // of its left edge, either way
  } cases[] = {
      {Motion::pulse, Flourish::kPulsePeriod, 100, 106.01f, 3.01f},
      {Motion::wobble, Flourish::kWobbleSeconds, 100, 100, 6.01f},
      {Motion::bounce, Flourish::kBounceSeconds, 94, 106.01f, 3.01f},
      {Motion::grow, Flourish::kGrowSeconds, 0, 110.01f, 50.01f},
      {Motion::shrink, Flourish::kShrinkSeconds, 0, 100, 50.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(MotionName(c.motion));
    flourish.Play(c.motion, 1);
    EXPECT_EQ(flourish.MotionAt(Now()), c.motion);
    EXPECT_EQ(flourish.NextFrameWanted() <= Now() + Flourish::kPulseFrameInterval, true) << "frames while it runs";
    const Extent e = Watch(c.seconds);
    EXPECT_GE(e.narrowest, c.minWidth - 0.01f);
    EXPECT_LE(e.widest, c.maxWidth);
    // Width and edge travel are added because a wobble keeps the width at 100 and shows only in
    // the edge.
    EXPECT_GT(e.widest - e.narrowest + (e.rightmost - e.leftmost), 1) << "something visibly moved";
    EXPECT_GE(e.leftmost, 100 - c.maxShift);
    EXPECT_LE(e.rightmost, 100 + c.maxShift);
    Step();
    EXPECT_EQ(flourish.MotionAt(Now()), Motion::none) << "over after one cycle";
    EXPECT_EQ(DrawnRect(key, Now()), key.WorldRect()) << "drawn back where it sits";
    EXPECT_EQ(flourish.NextFrameWanted(), kNeverDue) << "the window may rest";
  }
}

TEST_F(FlourishTest, APulseGoesOnUntilStoppedAndAOneShotPlaysOverIt) {
  flourish.Play(Motion::pulse);
  Step(5 * 64);
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::pulse) << "five seconds on";
  EXPECT_NEAR(flourish.NextFrameWanted(), Now() + Flourish::kPulseFrameInterval, 1e-9) << "at its own pace";
  flourish.Play(Motion::bounce);
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::bounce);
  // The cast drops a part frame, so one more step makes sure the end is passed: 0.3 s would be
  // 19.2 frames, cut to 19, and 20 steps reach 0.3125 s.
  Step(static_cast<int>(Flourish::kBounceSeconds * 64) + 1);
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::pulse) << "the pulse goes on after the bounce";
  flourish.StopPulse();
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::none);
  EXPECT_EQ(DrawnRect(key, Now()), key.WorldRect());
  EXPECT_EQ(flourish.NextFrameWanted(), kNeverDue);
}

TEST_F(FlourishTest, AMotionToComeSleepsUntilItStarts) {
  flourish.Play(Motion::pulse, 1, 2.0);
  const double starts = Now() + 2.0;
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::none);
  EXPECT_TRUE(flourish.Pulsing());
  EXPECT_DOUBLE_EQ(flourish.NextFrameWanted(), starts) << "no frames before then";
  // 129 steps end 1/64 s after the start; the 64 below end 65/64 s after it, by which time the
  // single pulse must be over.
  Step(2 * 64 + 1);
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::pulse);
  Step(64);
  EXPECT_EQ(flourish.MotionAt(Now()), Motion::none) << "a single pulse";
  EXPECT_EQ(flourish.NextFrameWanted(), kNeverDue);

  flourish.Play(Motion::wobble, 0, 1.0);
  flourish.Stop();
  EXPECT_EQ(flourish.NextFrameWanted(), kNeverDue) << "stopped before it started";
}

}  // namespace
}  // namespace Quillmark::Platform
