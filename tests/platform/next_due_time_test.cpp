// When the host next has work: each reason it knows of, alone, and the earliest of several. The frame driver
// sleeps until this time, so a reason missed here is a frame that never comes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip.hpp"
#include "platform/host.hpp"

namespace Quillmark::Platform {
namespace {

// Asks for a frame at `at` once started; kNeverDue: never.
class Wisher : public Component {
 public:
  double at = kNeverDue;
  double NextFrameWanted() const override { return at; }
};

// Exposes its wait as a task, so that a case can start it from outside at a chosen moment.
class Sleeper : public Component {
 public:
  Task Sleep(double seconds) { co_await WaitSeconds{seconds}; }
};

// One sample for each frame at the mix rate: a second of sound with nothing audible in it. The
// voice counts as sounding because it plays, not because of what its samples hold.
std::shared_ptr<const AudioClip> SecondOfSilence() {
  auto clip = std::make_shared<AudioClip>();
  clip->frames = kMixRate;
  clip->samples = SampleBuffer(static_cast<size_t>(kMixRate), 0);
  return clip;
}

// The host keeps a pointer to the queue, so the queue is declared first: it is built before the
// host and destroyed after it.
struct World {
  AnswerQueue answers;
  Host host{Services{.answers = &answers}, {}, 1};
  Scene& scene() { return host.scene(); }
};

// One row of the table. What `before` makes is started by the frame at time 0; what `after` does
// is still pending when the due time is asked for.
struct Reason {
  const char* name;
  std::function<void(World&)> before;  // before the first frame, at time 0
  std::function<void(World&)> after;   // after it: the scene has started everything shown
  double due;
};

// The object must exist already, since the result of the search is dereferenced at once. The rows
// make theirs in `before`.
Object& Named(World& w, const char* name) { return *w.scene().Find(name); }

TEST(NextDueTime, AnswersEachReasonAndTheEarliestOfSeveral) {
  const auto nothing = [](World&) {};
  // Serves on either side of the frame: made before it, the component is started and its wish
  // counts; made after it, it is still unstarted, which is a reason of its own even with a wish of
  // kNeverDue.
  const auto wisher = [](double at) {
    return [at](World& w) { w.scene().CreateObject("wisher").AddComponent<Wisher>().at = at; };
  };
  const auto sleeper = [](World& w) { w.scene().CreateObject("sleeper").AddComponent<Sleeper>(); };
  const auto sleep = [](double seconds) {
    return [seconds](World& w) {
      auto* s = Named(w, "sleeper").GetComponent<Sleeper>();
      // Started after the frame at time 0, so a sleep of 0.25 seconds ends at time 0.25.
      s->StartContinuation(s->Sleep(seconds));
    };
  };
  const auto doomed = [](World& w) { w.scene().CreateObject("doomed"); };
  const std::vector<Reason> reasons = {
      {"nothing at all", nothing, nothing, kNeverDue},
      {"an input event waits", nothing,
       [](World& w) {
         w.host.QueueEvent({InputEvent::Kind::MouseMove, {1, 1}, 0, {}});
       },
       kDueNow},
      {"a voice sounds", nothing, [](World& w) { w.host.mixer().Play(SecondOfSilence(), 1, false); }, kDueNow},
      {"a service's answer waits", nothing, [](World& w) { w.answers.Post([] {}); }, kDueNow},
      {"a new component waits for its scene-start step", nothing, wisher(kNeverDue), kDueNow},
      {"a hidden object is shown again",
       [](World& w) {
         Object& o = w.scene().CreateObject("late");
         // Its wish stays kNeverDue, so only being shown again can make a frame due.
         o.AddComponent<Wisher>();
         o.SetShown(false);
       },
       [](World& w) { Named(w, "late").SetShown(true); }, kDueNow},
      {"a destruction is queued", doomed, [](World& w) { w.scene().Destroy(&Named(w, "doomed")); }, kDueNow},
      {"a destruction is delayed", doomed, [](World& w) { w.scene().Destroy(&Named(w, "doomed"), 0.5); }, 0.5},
      {"a continuation sleeps", sleeper, sleep(0.25), 0.25},
      {"a started component wants a frame later", wisher(2), nothing, 2},
      {"a hidden component's wish counts for nothing", wisher(2),
       [](World& w) { Named(w, "wisher").SetShown(false); }, kNeverDue},
      {"the earliest of a delay, a sleep and a wish",
       [&](World& w) {
         wisher(2)(w);
         sleeper(w);
         doomed(w);
       },
       [&](World& w) {
         // With the wish for 2 from before the frame, three times now compete: 0.5, 0.25 and 2.
         // The smallest is neither the first nor the last one set up.
         w.scene().Destroy(&Named(w, "doomed"), 0.5);
         sleep(0.25)(w);
       },
       0.25},
  };
  for (const Reason& r : reasons) {
    // A fresh world for each row, so that no reason left by one row can answer for the next.
    World w;
    r.before(w);
    w.host.RunFrame(0, 0);
    r.after(w);
    // Compared exactly: the clock stands at 0 and the delays 0.25, 0.5 and 2 have no rounding in
    // binary.
    EXPECT_EQ(w.host.NextDueTime(), r.due) << r.name;
  }
}

}  // namespace
}  // namespace Quillmark::Platform
