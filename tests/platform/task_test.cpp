// Continuations: when they run, and that hiding or destroying their object ends them without resuming.
#include "platform/task.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.hpp"

namespace Quillmark::Platform {
namespace {

// Checks when a continuation runs and how it ends, using a component whose tasks record their
// progress in a tracker owned by the fixture. The recorded steps show which parts of a body ran
// and in which frame, while the destructor count shows whether a coroutine's locals were released.
// The fixture runs frame 0 first, so tasks start with the clock at zero.
struct Tracker {
  std::vector<std::string> steps;
  int destroyed = 0;  // locals whose destructor ran
};

// Runs on normal completion and also when a suspended coroutine is destroyed, so the count covers
// both endings.
struct Guard {
  Tracker* t;
  ~Guard() { ++t->destroyed; }
};

class Runner : public Component {
 public:
  Tracker* t = nullptr;
  Task Waits(double seconds) {
    Guard g{t};
    t->steps.push_back("first");
    co_await WaitSeconds{seconds};
    t->steps.push_back("after " + std::to_string(GetHost().clock().frame));
  }
  Task EveryFrame(int n) {
    for (int i = 0; i < n; ++i) {
      // Logged before the wait, so the first entry carries the frame in which the task was
      // started.
      t->steps.push_back("frame " + std::to_string(GetHost().clock().frame));
      co_await NextFrame{};
    }
  }
  Task HidesItself() {
    Guard g{t};
    co_await NextFrame{};
    // Hiding ends the object's tasks, but this one is in mid-step: it must reach its next wait
    // before its locals can go.
    GetObject().SetShown(false);
    t->steps.push_back("finished the step that hid it");
    co_await NextFrame{};
    t->steps.push_back("never");
  }
};

class TaskTest : public ::testing::Test {
 protected:
  TaskTest() : headless(std::filesystem::path{}, 1, 0.25) {
    runner = &headless.host().scene().CreateObject("runner").AddComponent<Runner>();
    runner->t = &t;
    headless.StepFrame();  // frame 0, time 0
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) headless.StepFrame();
  }
  HeadlessHost headless;
  Runner* runner;
  Tracker t;
};

TEST_F(TaskTest, WaitSecondsResumesAtTheFirstFrameThatReachesTheTime) {
  runner->StartContinuation(runner->Waits(1.0));  // frames are 0.25 s: due at frame 4
  EXPECT_EQ(t.steps, std::vector<std::string>{"first"});
  Step(3);
  // Three frames make 0.75 s, still short of 1.0 s; the fourth reaches it.
  EXPECT_EQ(t.steps.size(), 1u);
  Step();
  EXPECT_EQ(t.steps.back(), "after 4");
  EXPECT_EQ(t.destroyed, 1);
  EXPECT_EQ(headless.host().scene().scheduler().Count(), 0u);
}

TEST_F(TaskTest, WaitingZeroSecondsStillWaitsForTheNextFrame) {
  runner->StartContinuation(runner->Waits(0));
  Step();
  EXPECT_EQ(t.steps, (std::vector<std::string>{"first", "after 1"}));
}

TEST_F(TaskTest, NextFrameRunsOncePerFrame) {
  runner->StartContinuation(runner->EveryFrame(3));
  // Two frames more than the entries need, to show that the finished loop adds nothing.
  Step(5);
  EXPECT_EQ(t.steps, (std::vector<std::string>{"frame 0", "frame 1", "frame 2"}));
}

TEST_F(TaskTest, HidingTheObjectDestroysWaitingTasksWithoutResumingThem) {
  runner->StartContinuation(runner->Waits(1.0));
  runner->GetObject().SetShown(false);
  EXPECT_EQ(t.destroyed, 1) << "the task's locals are destroyed at once";
  runner->GetObject().SetShown(true);
  // Eight frames bring the clock to 2.0 s, well past the 1.0 s wait, so a surviving task would
  // have resumed by now.
  Step(8);
  EXPECT_EQ(t.steps, std::vector<std::string>{"first"});
}

TEST_F(TaskTest, DestroyingTheObjectEndsItsTasks) {
  runner->StartContinuation(runner->Waits(1.0));
  headless.host().scene().Destroy(&runner->GetObject());
  // The count is read only after a frame has passed, so the test does not require Destroy to take
  // effect at once.
  Step();
  EXPECT_EQ(t.destroyed, 1);
  Step(8);
  EXPECT_EQ(t.steps, std::vector<std::string>{"first"});
}

TEST_F(TaskTest, ATaskThatHidesItsOwnObjectFinishesItsStepFirst) {
  runner->StartContinuation(runner->HidesItself());
  Step(3);
  EXPECT_EQ(t.steps, std::vector<std::string>{"finished the step that hid it"});
  EXPECT_EQ(t.destroyed, 1);
}

TEST_F(TaskTest, StartingOnAHiddenObjectRunsNothing) {
  runner->GetObject().SetShown(false);
  runner->StartContinuation(runner->Waits(0));
  EXPECT_TRUE(t.steps.empty());
  EXPECT_EQ(t.destroyed, 0) << "the body never began, so no local was made";
}

}  // namespace
}  // namespace Quillmark::Platform
