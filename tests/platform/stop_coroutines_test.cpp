// A component ending its own continuations: only its own, and never one in the middle of its step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.hpp"

namespace Quillmark::Platform {
namespace {

// Pairs two components on one object to check whose tasks a stop call ends, and what becomes of
// the task that makes the call. Each task writes to the log shared through the fixture, and
// stepping the headless host resumes whatever is still scheduled.
class Waiter : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  Task Wait() {
    co_await NextFrame{};
    log->push_back(name);
  }
  Task StopsItself() {
    co_await NextFrame{};
    // The calling coroutine is still running here, so its frame must outlive this call: the next
    // line still reads `name` and `log`.
    StopContinuations();
    log->push_back(name + " finished its step");
    co_await NextFrame{};
    log->push_back(name + " never");
  }
};

class StopCoroutinesTest : public ::testing::Test {
 protected:
  StopCoroutinesTest() : headless(std::filesystem::path{}, 1, 0.25) {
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

TEST_F(StopCoroutinesTest, OnlyTheCallersOwnTasksEnd) {
  a->StartContinuation(a->Wait());
  a->StartContinuation(a->Wait());
  b->StartContinuation(b->Wait());
  a->StopContinuations();
  EXPECT_EQ(headless.host().scene().scheduler().Count(), 1u);
  headless.StepFrame();
  EXPECT_EQ(log, std::vector<std::string>{"b"}) << "the other component on the same object keeps its task";
}

TEST_F(StopCoroutinesTest, ATaskThatStopsItsOwnerFinishesItsStep) {
  a->StartContinuation(a->StopsItself());
  b->StartContinuation(b->Wait());
  headless.StepFrame();
  // The first frame resumes both tasks, a's before b's as started; this second one would log "a
  // never" if the stopped task were still scheduled.
  headless.StepFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a finished its step", "b"}));
  EXPECT_EQ(headless.host().scene().scheduler().Count(), 0u);
}

}  // namespace
}  // namespace Quillmark::Platform
