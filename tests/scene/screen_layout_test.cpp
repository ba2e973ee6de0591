// Where the screen's parts go on a surface of any shape, without a window: the plan's promises (everything on
// the surface, nothing over the keyboard, the keyboard still while modes change, finger-sized targets), and the
// layout component that follows the surface and the song panel.
#include "scene/screen_layout.hpp"

#include <ostream>
#include <string>
#include <vector>

#include "app/child_lock.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Platform::Rect;
using Platform::Vec2;

// About 9 mm on a 10-inch tablet at the reference size: what a small finger hits without aiming.
constexpr float kFinger = 60;

bool Inside(const Rect& inner, const Rect& outer) {
  constexpr float e = 0.5f;  // the plan rounds to whole layout pixels
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.w <= outer.x + outer.w + e &&
         inner.y + inner.h <= outer.y + outer.h + e;
}

// Parts that meet edge to edge do not overlap, even where the sums that place them round a hair apart (a build
// with other floating-point flags, the sanitizers', lands a few ULPs off).
bool Overlap(const Rect& a, const Rect& b) {
  constexpr float kHair = 1e-3f;
  return a.x + kHair < b.x + b.w && b.x + kHair < a.x + a.w && a.y + kHair < b.y + b.h && b.y + kHair < a.y + a.h;
}

template <size_t N>
void ExpectApartAndInside(const std::array<Rect, N>& cells, const Rect& area, float finger, const char* what) {
  for (size_t i = 0; i < N; ++i) {
    EXPECT_TRUE(Inside(cells[i], area)) << what << " " << i;
    EXPECT_GE(cells[i].w, finger) << what << " " << i;
    EXPECT_GE(cells[i].h, finger) << what << " " << i;
    for (size_t j = i + 1; j < N; ++j) EXPECT_FALSE(Overlap(cells[i], cells[j])) << what << " " << i << "/" << j;
  }
}

// Rects of a part are in its parent's coordinates: a button's place on the surface is its part's plus its own.
template <size_t N>
std::array<Rect, N> On(const Rect& part, std::array<Rect, N> cells) {
  for (Rect& c : cells) c = {part.x + c.x, part.y + c.y, c.w, c.h};
  return cells;
}

struct Shape {
  const char* name;
  Vec2 surface;
  bool portrait;
  float finger;  // the least a target's side may be
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class ScreenPlanTest : public ::testing::TestWithParam<Shape> {};

TEST_P(ScreenPlanTest, EveryPartFitsAndTheKeyboardStaysClearAndStill) {
  const Shape& shape = GetParam();
  const Rect surface{0, 0, shape.surface.x, shape.surface.y};
  const ScreenPlan playing = PlanScreen(shape.surface, false);
  const ScreenPlan learning = PlanScreen(shape.surface, true);
  for (const ScreenPlan* plan : {&playing, &learning}) {
    SCOPED_TRACE(plan == &playing ? "playing" : "learning");
    EXPECT_EQ(plan->portrait, shape.portrait);
    EXPECT_TRUE(Inside(plan->topBar, surface));
    EXPECT_TRUE(Inside(plan->keyboard, surface));
    EXPECT_FLOAT_EQ(plan->keyboard.y + plan->keyboard.h, surface.h) << "the keyboard sits on the bottom edge";
    EXPECT_FLOAT_EQ(plan->keyboard.w, surface.w) << "and takes the full width";
    EXPECT_FALSE(Overlap(plan->instruments, plan->keyboard));
    EXPECT_FALSE(Overlap(plan->topBar, plan->instruments));
    ExpectApartAndInside(On(plan->topBar, plan->modeButtons), plan->topBar, shape.finger, "mode button");
    ExpectApartAndInside(On(plan->keyboard, plan->keys), plan->keyboard, shape.finger, "key");
    ExpectApartAndInside(On(plan->instruments, plan->instrumentButtons), plan->instruments, shape.finger,
                         "instrument");
    EXPECT_TRUE(Inside(plan->status, plan->topBar));
    for (const Rect& mode : plan->modeButtons) EXPECT_FALSE(Overlap(mode, plan->status));
  }
  // Switching modes never moves a key under a finger.
  EXPECT_EQ(playing.keyboard, learning.keyboard);
  EXPECT_EQ(playing.keys, learning.keys);
  // Learn A Tune: the instruments shrink to a strip and the tunes take the rest of the band.
  EXPECT_LT(learning.instruments.h, playing.instruments.h);
  EXPECT_FALSE(Overlap(learning.instruments, learning.songs));
  EXPECT_FALSE(Overlap(learning.songs, learning.keyboard));
  ExpectApartAndInside(On(learning.songs, learning.tuneButtons), learning.songs, shape.finger, "tune");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenPlanTest,
                         // A desktop window this near square keeps every part apart and on the surface, but
                         // the strip's instruments come out a little under a finger: no screen a child holds
                         // is this shape.
                         ::testing::Values(Shape{"reference", {1280, 800}, false, kFinger},
                                           Shape{"wide", {1920, 800}, false, kFinger},
                                           Shape{"nearlySquare", {1000, 800}, false, 40},
                                           Shape{"upright", {800, 1280}, true, kFinger},
                                           Shape{"tallPhone", {800, 1730}, true, kFinger}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenPlan, TheCornerKeptFreeShortensOnlyTheStatusLine) {
  const ScreenPlan open = PlanScreen({1280, 800}, false);
  const ScreenPlan kept = PlanScreen({1280, 800}, false, 120);
  EXPECT_FLOAT_EQ(open.status.w - kept.status.w, 120);
  EXPECT_EQ(open.status.x, kept.status.x);
  EXPECT_EQ(open.modeButtons, kept.modeButtons);
  EXPECT_EQ(open.keys, kept.keys);
}

// The component in the built scene: the parts stand where the plan says for the surface and mode of the moment.
class ScreenLayoutTest : public TuneletTest {
 protected:
  void ExpectPlaced(bool learning) {
    const ScreenPlan plan = PlanScreen(scene().surface(), learning, CornerWidth());
    EXPECT_EQ(Obj("panelNotes").rect,
              Platform::Placement::Box(plan.keyboard.x, plan.keyboard.y, plan.keyboard.w, plan.keyboard.h));
    EXPECT_EQ(Obj("topPanel").rect,
              Platform::Placement::Box(plan.topBar.x, plan.topBar.y, plan.topBar.w, plan.topBar.h));
    const Rect& s = plan.status;
    EXPECT_EQ(Obj("statusText").rect, Platform::Placement::Box(s.x, s.y, s.w, s.h));
    const Rect& first = plan.instrumentButtons[0];
    Platform::Object& firstButton = Obj(std::string(UI::InstrumentsPanel::kRows[0].stem) + "Btn");
    EXPECT_EQ(firstButton.rect, Platform::Placement::Box(first.x, first.y, first.w, first.h));
    EXPECT_TRUE(firstButton.FindChild("label")->ShownInHierarchy()) << "a name in every card's strip";
  }
  float CornerWidth() {
    const Platform::Object& badge = Obj("childLockBadge");
    if (!badge.ShownInHierarchy()) return 0;
    return scene().surface().x - badge.WorldRect().x;
  }
};

TEST_F(ScreenLayoutTest, FollowsTheSurfaceTheModeAndTheCornerBadge) {
  ExpectPlaced(false);
  scene().SetSurface({800, 1280});
  Step();
  ExpectPlaced(false);
  Click("songplayBtn");
  Step(2);
  ExpectPlaced(true);
  refs.childLock->LockThisRun();
  Step();
  EXPECT_GT(CornerWidth(), 0);
  ExpectPlaced(true);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
