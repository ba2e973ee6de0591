// The child lock: off, every way out quits at once; on, only a 2 s hold of the back key does, while the corner's
// ring fills, and a modal layer keeps the back key for itself.
#include "app/child_lock.hpp"

#include "app/grown_up_gate.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Kind = Platform::InputEvent::Kind;

class ChildLockTest : public TuneletTest {
 protected:
  ChildLock& Lock() { return *refs.childLock; }
  void Send(Kind kind, const std::string& key = {}) {
    Platform::InputEvent e;
    e.kind = kind;
    e.key = key;
    host().QueueEvent(e);
  }
  bool Quit() { return headless().app().quitRequested(); }
  int DotsFilled() {
    int shown = 0;
    Platform::Object& ring = Obj("childLockRing");
    for (size_t i = 0; i < ring.ChildCount(); ++i) {
      const auto* image = ring.Child(i)->GetComponent<Platform::Image>();
      shown += image && image->SpriteName() == "spChildLockDot";
    }
    return shown;
  }
  // Runs frames until the clock reads `seconds` after `from`, or the app quits.
  void StepUntil(double from, double seconds) {
    while (!Quit() && host().clock().time < from + seconds - 1e-9) Step();
  }
};

// Every way out, locked or not: off, each quits in the frame that delivers it; on, none does by itself.
struct WayOut {
  const char* name;
  Kind kind;
  const char* key;
  bool locked;
};

class ChildLockWayOutTest : public ChildLockTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(ChildLockWayOutTest, QuitsAtOnceOnlyWhenUnlocked) {
  const WayOut& way = GetParam();
  if (way.locked) Lock().LockThisRun();
  Step();
  Send(way.kind, way.key);
  Step();
  EXPECT_EQ(Quit(), !way.locked);
  EXPECT_EQ(Obj("childLockBadge").ShownInHierarchy(), way.locked) << "the badge says whether it is on";
}

INSTANTIATE_TEST_SUITE_P(Ways, ChildLockWayOutTest,
                         ::testing::Values(WayOut{"escape", Kind::KeyDown, "escape", false},
                                           WayOut{"back", Kind::KeyDown, "back", false},
                                           WayOut{"close", Kind::CloseRequest, "", false},
                                           WayOut{"escapeLocked", Kind::KeyDown, "escape", true},
                                           WayOut{"backLocked", Kind::KeyDown, "back", true},
                                           WayOut{"closeLocked", Kind::CloseRequest, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChildLockTest, OnlyAHoldOfTwoSecondsQuitsAndAShorterOneEmptiesTheRing) {
  Lock().LockThisRun();
  Step();
  const double start = host().clock().time + kFrame;  // the frame that delivers the down
  Send(Kind::KeyDown, "escape");
  StepUntil(start, 1.0);
  EXPECT_TRUE(Lock().holding());
  EXPECT_EQ(DotsFilled(), ChildLock::kRingDots / 2) << "half the hold, half the ring";
  StepUntil(start, 1.9);
  EXPECT_FALSE(Quit());
  Send(Kind::KeyUp, "escape");
  Step();
  EXPECT_FALSE(Lock().holding());
  EXPECT_EQ(DotsFilled(), 0) << "let go at 1.9 s: the ring empties";
  StepSeconds(3);
  EXPECT_FALSE(Quit()) << "and nothing is left to time";

  const double again = host().clock().time + kFrame;
  Send(Kind::KeyDown, "back");
  StepUntil(again, 2.0 - kFrame);
  EXPECT_FALSE(Quit()) << "one frame short of 2 s";
  EXPECT_EQ(DotsFilled(), ChildLock::kRingDots - 1);
  Step();
  EXPECT_TRUE(Quit()) << "held 2 s";
  EXPECT_EQ(Calls("app").back(), "Quit()");
}

TEST_F(ChildLockTest, AsksForFramesOnlyWhileAHoldFillsOrTheHintShows) {
  Lock().LockThisRun();
  Step();
  EXPECT_EQ(Lock().NextFrameWanted(), Platform::kNeverDue);
  Send(Kind::KeyDown, "escape");
  Step();
  const double due = Lock().NextFrameWanted();
  EXPECT_GT(due, host().clock().time) << "no frame before the next dot is due";
  EXPECT_LE(due, host().clock().time + ChildLock::kHoldSeconds / ChildLock::kRingDots);
  Send(Kind::KeyUp, "escape");
  Step();
  EXPECT_EQ(Lock().NextFrameWanted(), Platform::kNeverDue);

  // The close button: refused, and the way out told for two seconds.
  Send(Kind::CloseRequest);
  Step();
  EXPECT_TRUE(Obj("childLockHint").ShownInHierarchy());
  EXPECT_EQ(Obj("hintText").GetComponent<Platform::Text>()->text, "Hold Esc to leave");
  EXPECT_EQ(Lock().NextFrameWanted(), host().clock().time + ChildLock::kHintSeconds);
  StepSeconds(ChildLock::kHintSeconds);
  EXPECT_FALSE(Obj("childLockHint").ShownInHierarchy());
  EXPECT_EQ(Lock().NextFrameWanted(), Platform::kNeverDue);
  EXPECT_FALSE(Quit());
}

TEST_F(ChildLockTest, AModalLayerKeepsTheBackKeyAndEndsAHold) {
  Lock().LockThisRun();
  Step();
  // Escape held while a dialog is up closes the dialog and starts no hold.
  host().app()->OpenURL("https://example.org/privacy");
  Step();
  ASSERT_EQ(Dialogs().size(), 1u);
  Send(Kind::KeyDown, "escape");
  Step();
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_FALSE(Lock().holding());
  StepSeconds(3);
  EXPECT_FALSE(Quit());
  Send(Kind::KeyUp, "escape");
  Step();

  // A dialog that comes up during a hold lifts the key: the ring empties and the hold never completes.
  Send(Kind::KeyDown, "escape");
  StepSeconds(1);
  ASSERT_GT(DotsFilled(), 0);
  host().app()->OpenURL("https://example.org/privacy");
  Step(2);
  EXPECT_FALSE(Lock().holding());
  EXPECT_EQ(DotsFilled(), 0);
  StepSeconds(3);
  EXPECT_FALSE(Quit());
}

TEST_F(ChildLockTest, TheSwitchFlipsTheLockAndKeepsItAtOnce) {
  EXPECT_FALSE(Lock().locked()) << "off by default";
  EXPECT_EQ(SpriteOf("childLockSwitch"), "spChildLockOff");
  EXPECT_FALSE(Obj("childLockBadge").ShownInHierarchy());
  Click("infoBtn");
  StepSeconds(1);
  for (const int stored : {1, 0, 1}) {
    Click("childLockSwitch");
    if (stored == 0) {
      // Off asks the grown-up's sum: nothing changes until the right answer.
      EXPECT_TRUE(Lock().locked());
      AnswerTheSum();
    }
    EXPECT_EQ(headless().settings().Peek(ChildLock::kSettingsKey), stored);
    EXPECT_EQ(Lock().locked(), stored == 1);
    EXPECT_EQ(SpriteOf("childLockSwitch"), stored ? "spChildLockOn" : "spChildLockOff");
    EXPECT_EQ(Obj("childLockBadge").ShownInHierarchy(), stored == 1);
  }
}

TEST_F(ChildLockTest, LockingARunLeavesTheSettingAlone) {
  Lock().LockThisRun();
  Step();
  EXPECT_TRUE(Lock().locked());
  EXPECT_EQ(SpriteOf("childLockSwitch"), "spChildLockOn") << "the switch shows the lock as it is";
  EXPECT_EQ(headless().settings().Peek(ChildLock::kSettingsKey), std::nullopt);
}

// The stored setting as the next run finds it: only 1 locks, as for every stored switch.
TEST(ChildLockSetting, TheStoredValueDecidesTheNextRun) {
  for (const auto& [stored, locked] :
       std::initializer_list<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}}) {
    Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 1, kFrame);
    headless.settings().values()[ChildLock::kSettingsKey] = stored;
    const SceneRefs refs = BuildScene(headless.host());
    headless.StepFrame();
    EXPECT_EQ(refs.childLock->locked(), locked) << stored;
  }
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
