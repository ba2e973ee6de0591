// A component ending its own continuations: only its own, and never one in the middle of its step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.hpp"

namespace Quillmark::Platform {
namespace {

// Checks that stopping one component's continuations spares a second component on the same object,
// and that a task may stop its own owner while running. Both components append to one shared log,
// so its order shows which tasks resumed and when. Tests start tasks, then step frames.
class Waiter : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  Task Wait() {
    co_await NextFrame{};
    log->push_back(name);
  }
  // Stops its owner's continuations in its first step when `first`, else in its second.
  Task StopsItself(bool first = false) {
    // With `first` true nothing is awaited yet, so the stop happens inside StartContinuation,
    // before it returns.
    if (!first) co_await NextFrame{};
    StopContinuations();
    log->push_back(name + " finished its step");
    co_await NextFrame{};
    log->push_back(name + " never");
  }
};

class StopContinuationsTest : public ::testing::Test {
 protected:
  StopContinuationsTest() : headless(std::filesystem::path{}, 1, 0.25) {
    Object& o = headless.host().scene().CreateObject("both");
    a = &o.AddComponent<Waiter>();
    b = &o.AddComponent<Waiter>();
    a->log = b->log = &log;
    a->name = "a";
    b->name = "b";
    headless.StepFrame();
  }
  HeadlessHost headless;
  Waiter *a, *b;
  std::vector<std::string> log;
};

TEST_F(StopContinuationsTest, OnlyTheCallersOwnTasksEnd) {
  a->StartContinuation(a->Wait());
  a->StartContinuation(a->Wait());
  b->StartContinuation(b->Wait());
  a->StopContinuations();
  // Three tasks were started and a's two are gone at once, before another frame runs.
  EXPECT_EQ(headless.host().scene().scheduler().Count(), 1u);
  headless.StepFrame();
  EXPECT_EQ(log, std::vector<std::string>{"b"}) << "the other component on the same object keeps its task";
}

TEST_F(StopContinuationsTest, ATaskThatStopsItsOwnerFinishesItsStepAndNeverResumes) {
  for (const bool firstStep : {false, true}) {
    SCOPED_TRACE(firstStep ? "stopped in its first step" : "stopped in a later step");
    log.clear();
    a->StartContinuation(a->StopsItself(firstStep));
    b->StartContinuation(b->Wait());
    // One frame is enough for b to log; the further frames would resume a's task and log "a never"
    // if it had survived.
    for (int i = 0; i < 3; ++i) headless.StepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"a finished its step", "b"}));
    EXPECT_EQ(headless.host().scene().scheduler().Count(), 0u);
  }
}

}  // namespace
}  // namespace Quillmark::Platform
