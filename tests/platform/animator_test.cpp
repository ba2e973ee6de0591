// The animation controller: the flags pick a state, the object is in that state's pose at once, and what is drawn
// moves there over the clip while frames are asked for; then the animator lets the app rest.
#include "platform/animator.hpp"

#include <gtest/gtest.h>

#include "platform/headless/headless_host.hpp"

namespace Quillmark::Platform {
namespace {

TEST(Animator, FlagsPickTheStateThePoseIsThereAtOnceAndTheDrawingFollowsOverTheClip) {
  HeadlessHost headless({}, 1, 1.0 / 64);
  Object& panel = headless.host().scene().CreateObject("panel");
  Animator& animator = panel.AddComponent<Animator>();
  // The two boxes differ only in x, 1280 against 340, so the slide is 940 units sideways and
  // checking x is enough.
  const Placement out = Placement::Box(1280, 100, 600, 500), in = Placement::Box(340, 100, 600, 500);
  animator.AddState({"out", {out, 1}, 0.3});
  animator.AddState({"in", {in, 1}, 0.3});
  // Each rule names both flags, so a state is entered only when the flags are opposite; both up or
  // both down leaves the current state alone.
  animator.EnterWhen("in", {{"SlideIn", true}, {"SlideOut", false}});
  animator.EnterWhen("out", {{"SlideIn", false}, {"SlideOut", true}});
  animator.Rest("out");
  animator.SetFlag("SlideOut", true);
  headless.StepFrame();
  EXPECT_EQ(panel.rect, out);
  EXPECT_EQ(animator.NextFrameWanted(), kNeverDue) << "at rest";

  // The 0.3 s clip now takes 0.3 / 1.5 = 0.2 s, which makes start + 0.1 the halfway time below.
  animator.speed = 1.5f;
  animator.SetFlag("SlideIn", true);
  EXPECT_EQ(animator.state(), "out") << "both flags up matches no rule";
  animator.SetFlag("SlideOut", false);
  EXPECT_EQ(animator.state(), "in");
  EXPECT_EQ(panel.rect, in) << "the logic sees the end of the move at once";
  // Read before any frame is stepped, so it is the very time at which the move began.
  const double start = headless.host().clock().time;
  EXPECT_EQ(DrawnRect(panel, start).x, 1280) << "the drawing starts where the panel was";
  EXPECT_EQ(animator.NextFrameWanted(), kDueNow);
  const float halfway = DrawnRect(panel, start + 0.1).x;
  EXPECT_LT(halfway, 1280);
  EXPECT_GT(halfway, 340);
  // A linear move would be at 1280 - 470 = 810 by now; easing has to put it further left.
  EXPECT_LT(halfway, 1280 - (1280 - 340) / 2.0f) << "eased: more than half the way in half the time";
  headless.StepFrame();
  // The limit of 64 frames makes an animator that never rests fail the test instead of hanging it.
  for (int i = 0; i < 64 && animator.NextFrameWanted() == kDueNow; ++i) headless.StepFrame();
  EXPECT_NEAR(headless.host().clock().time - start, 0.2, 1.0 / 32) << "0.3 s at speed 1.5";
  EXPECT_EQ(DrawnRect(panel, headless.host().clock().time).x, 340);
  EXPECT_EQ(animator.NextFrameWanted(), kNeverDue) << "and rests again";
}

TEST(Animator, APlayedStateFadesTheDrawingAndItsChildren) {
  HeadlessHost headless({}, 1, 1.0 / 64);
  Object& dialog = headless.host().scene().CreateObject("dialog");
  // The button has no animator of its own; whatever opacity it is drawn with comes from its
  // parent.
  Object& button = headless.host().scene().CreateObject("button", &dialog);
  Animator& animator = dialog.AddComponent<Animator>();
  animator.AddState({"FadeIn", {{}, 1}, 0.2});
  animator.AddState({"FadeOut", {{}, 0}, 0.2});
  animator.Rest("FadeOut");
  animator.speed = 2;
  animator.PlayState("FadeIn");
  // Rest above does not count as a played state.
  EXPECT_EQ(animator.playStateCount(), 1);
  const double t = headless.host().clock().time;
  EXPECT_FLOAT_EQ(DrawnOpacity(button, t), 0);
  EXPECT_GT(DrawnOpacity(button, t + 0.05), 0);
  EXPECT_FLOAT_EQ(DrawnOpacity(button, t + 0.1), 1) << "0.2 s at speed 2";
}

}  // namespace
}  // namespace Quillmark::Platform
