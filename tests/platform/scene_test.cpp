// The scene host: handles, lookup, lifecycle, the frame table, destruction and scene loads.
#include "platform/scene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform {
namespace {

// Drives a headless scene host one frame at a time and checks the scene in two ways: by reading
// handles, lookups and rectangles directly, and by comparing a list of strings that probe
// components append to as their lifecycle steps run. The fixture owns that list and publishes it
// through a global pointer, so a component can log without knowing the test. A typical test builds
// objects, drains the list, steps a frame and compares what was added.
std::vector<std::string>* gLog = nullptr;
void Log(const std::string& s) {
  if (gLog) gLog->push_back(s);
}

class Probe : public Component {
 public:
  explicit Probe(std::string tag = "probe") : tag_(std::move(tag)) {}
  void OnCreate() override { Log(tag_ + ".create"); }
  void OnSceneStart() override { Log(tag_ + ".start"); }
  void OnFrame() override { Log(tag_ + ".frame"); }
  void OnDestroyed() override { Log(tag_ + ".destroy"); }
  // The co_await splits the two entries, so the log shows where in a frame the resumption falls.
  // The second half reads tag_ through this, so the probe has to outlive the task.
  Task Wait() {
    Log(tag_ + ".task-first");
    co_await NextFrame{};
    Log(tag_ + ".task-resumed");
  }

 private:
  std::string tag_;
};

// The destructor clears gLog before any member is destroyed, so probes still alive when the host
// goes down log nothing. log is also declared ahead of headless and therefore outlives it.
class SceneTest : public ::testing::Test {
 protected:
  SceneTest() : headless(std::filesystem::path{}, 1, 0.25) { gLog = &log; }
  ~SceneTest() override { gLog = nullptr; }
  Scene& scene() { return headless.host().scene(); }
  void Step() { headless.StepFrame(); }
  // Leaves the list empty, so each comparison sees only what was logged since the previous take.
  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  HeadlessHost headless;
};

TEST_F(SceneTest, HandlesTurnEmptyWhenTheirTargetIsDestroyedAndSlotsAreReused) {
  Object& a = scene().CreateObject("a");
  Probe& probe = a.AddComponent<Probe>();
  ObjectRef ref = a;
  Ref<Probe> typed = probe;
  scene().Destroy(&a);
  EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
  // From here on a and probe refer to destroyed objects; only the handles may be used.
  Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(typed.get(), nullptr);
  Object& b = scene().CreateObject("b");  // takes the freed slot
  // ref still reports its old id after turning empty. The indexes being equal, the slot number
  // alone cannot tell a from b.
  EXPECT_EQ(b.id().index, ref.id().index);
  EXPECT_FALSE(ref) << "a newer object in the same slot is not the old one";
  EXPECT_EQ(ObjectRef(b).get(), &b);
}

TEST_F(SceneTest, HandlesOfADeadSceneReadEmpty) {
  ObjectRef ref;
  {
    HeadlessHost other(std::filesystem::path{}, 1, 0.25);
    ref = other.host().scene().CreateObject("gone");
    EXPECT_TRUE(ref);
  }
  EXPECT_FALSE(ref);
}

TEST_F(SceneTest, FindsByNameInSceneOrderAndByPath) {
  Object& ui = scene().CreateObject("ui");
  Object& keys = scene().CreateObject("keys", &ui);
  Object& first = scene().CreateObject("key", &keys);
  scene().CreateObject("key", &keys);
  Object& other = scene().CreateObject("other");
  Object& deep = scene().CreateObject("key", &other);
  // A bare name matches at any depth: three objects are called "key", and the first one under
  // ui/keys wins over its sibling and over the one under other.
  EXPECT_EQ(scene().Find("key"), &first);
  EXPECT_EQ(scene().Find("other/key"), &deep);
  EXPECT_EQ(scene().Find("ui/keys/key"), &first);
  EXPECT_EQ(scene().Find("ui/nothing"), nullptr);
  EXPECT_EQ(scene().Find("nothing"), nullptr);
  EXPECT_EQ(ui.FindChild("keys/key"), &first);
}

TEST_F(SceneTest, ComponentsAreFoundOnTheObjectOrBelowIt) {
  Object& panel = scene().CreateObject("panel");
  Object& child = scene().CreateObject("child", &panel);
  Text& label = child.AddComponent<Text>();
  EXPECT_EQ(panel.GetComponent<Text>(), nullptr);
  EXPECT_EQ(panel.GetComponentInSubtree<Text>(), &label);
  child.SetShown(false);
  EXPECT_EQ(panel.GetComponentInSubtree<Text>(), &label) << "hidden children are searched too";
}

TEST_F(SceneTest, ShownInHierarchyFollowsEveryAncestor) {
  Object& root = scene().CreateObject("root");
  Object& mid = scene().CreateObject("mid", &root);
  Object& leaf = scene().CreateObject("leaf", &mid);
  root.SetShown(false);
  // shown() is the object's own flag, which hiding an ancestor leaves alone.
  EXPECT_TRUE(leaf.shown());
  EXPECT_FALSE(leaf.ShownInHierarchy());
  root.SetShown(true);
  EXPECT_TRUE(leaf.ShownInHierarchy());
}

TEST_F(SceneTest, LifecycleStepsRunInOrderAndOnlyWhileShown) {
  scene().Load([](Scene& s) {
    s.CreateObject("shown").AddComponent<Probe>("shown");
    Object& hidden = s.CreateObject("hidden");
    hidden.AddComponent<Probe>("hidden");
    hidden.SetShown(false);
  });
  // Creation steps have run by the time Load returns, without a frame, even for the object that
  // ends up hidden. Start and frame steps wait until it is shown.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"shown.create", "hidden.create"}));
  Step();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"shown.start", "shown.frame"}));
  Step();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"shown.frame"}));
  scene().Find("hidden")->SetShown(true);
  Step();
  // A start that is due runs ahead of the whole round of frame steps, so hidden.start precedes
  // shown.frame although "shown" was created first. "shown" does not start again.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"hidden.start", "shown.frame", "hidden.frame"}));
}

TEST_F(SceneTest, AComponentMadeInAFrameStartsAtTheBeginningOfTheNext) {
  Step();
  Object& late = scene().CreateObject("late");
  late.AddComponent<Probe>("late");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"late.create"}));
  Step();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"late.start", "late.frame"}));
}

// The frame table in host.hpp, observed: start, input callbacks, per-frame steps, continuations, destruction.
TEST_F(SceneTest, OneFrameRunsItsPhasesInTheDocumentedOrder) {
  Object& key = scene().CreateObject("key");
  key.rect = Placement::Box(0, 0, 100, 100);
  key.AddComponent<Image>();
  key.AddComponent<PointerEvents>().onDown.push_back([] { Log("input"); });
  Probe& probe = key.AddComponent<Probe>("p");
  Object& doomed = scene().CreateObject("doomed");
  doomed.AddComponent<Probe>("doomed");
  // Drops the creation entries, leaving only what the task and the frame add.
  TakeLog();
  probe.StartContinuation(probe.Wait());
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"p.task-first"})) << "a task's first step runs at once";
  // Requested before the frame, yet logged last in it. No doomed.start or doomed.frame is
  // expected: an object waiting for destruction gets neither.
  scene().Destroy(&doomed);
  headless.host().QueueEvent({InputEvent::Kind::MouseDown, {50, 50}, 0, {}});
  Step();
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{"p.start", "input", "p.frame", "p.task-resumed", "doomed.destroy"}));
}

TEST_F(SceneTest, DelayedDestructionHappensAtTheEndOfTheFirstFrameItIsDue) {
  Step();  // time 0
  Object& o = scene().CreateObject("o");
  ObjectRef ref = o;
  // Requested at time 0, so due at 0.5: the next frame, at 0.25, keeps the object and the one at
  // 0.5 removes it.
  scene().Destroy(&o, 0.5);  // frames are 0.25 s
  Step();
  EXPECT_TRUE(ref);
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(SceneTest, DestroyingAParentTakesItsChildrenChildFirst) {
  Object& parent = scene().CreateObject("parent");
  parent.AddComponent<Probe>("parent");
  scene().CreateObject("child", &parent).AddComponent<Probe>("child");
  TakeLog();
  scene().Destroy(&parent);
  Step();
  const auto log = TakeLog();
  // Stops here on a short log, where size() - 2 would wrap around. Only the last two entries are
  // compared, so earlier ones in the frame do not matter.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "child.destroy");
  EXPECT_EQ(log.back(), "parent.destroy");
  EXPECT_EQ(scene().ObjectCount(), 0u);
}

TEST_F(SceneTest, ASceneLoadKeepsOnlyObjectsMarkedToSurvive) {
  Object& keep = scene().CreateObject("keep");
  Object& drop = scene().CreateObject("drop");
  scene().KeepAcrossLoads(&keep);
  ObjectRef keepRef = keep, dropRef = drop;
  // No Step follows: unlike Destroy, a load has removed the unmarked objects by the time it
  // returns.
  scene().Load([](Scene& s) { s.CreateObject("fresh"); });
  EXPECT_TRUE(keepRef);
  EXPECT_FALSE(dropRef);
  EXPECT_NE(scene().Find("fresh"), nullptr);
}

TEST_F(SceneTest, TemplatesBuildTheWholeObjectBeforeItsCreationSteps) {
  std::string seen;
  class Reader : public Component {
   public:
    std::string* out = nullptr;
    std::string value;
    void OnCreate() override {
      if (out) *out = value;
    }
  };
  Template t("thing", [&seen](Object& o) {
    // The fields are set after AddComponent returns. If OnCreate ran inside that call, as it does
    // for an object made directly in the scene, out would still be null and seen would stay empty.
    auto& r = o.AddComponent<Reader>();
    r.out = &seen;
    r.value = "set by the template";
  });
  Object& parent = scene().CreateObject("parent");
  scene().CreateObject("first", &parent);
  Object& made = t.CreateFrom(scene(), &parent);
  EXPECT_EQ(seen, "set by the template");
  EXPECT_EQ(made.name(), "thing");
  EXPECT_EQ(parent.Child(parent.ChildCount() - 1), &made) << "a new object is its parent's last child";
}

TEST_F(SceneTest, LayoutResolvesAnchorsAgainstTheReferenceSize) {
  Object& bar = scene().CreateObject("bar");
  bar.rect = {{0, 1}, {1, 1}, {0, -100}, {0, 0}};  // a 100-pixel strip along the bottom edge
  Object& button = scene().CreateObject("button", &bar);
  button.rect = Placement::Box(10, 20, 30, 40);
  // Anchors are fractions of the parent, with pixel offsets added: the top is 1 * kReferenceHeight
  // - 100, the bottom 1 * kReferenceHeight + 0, and the width runs from 0 to 1 * kReferenceWidth.
  EXPECT_EQ(bar.WorldRect(), (Rect{0, kReferenceHeight - 100, kReferenceWidth, 100}));
  // The button's offset counts from the bar's top left corner: kReferenceHeight - 100 + 20 gives
  // kReferenceHeight - 80.
  EXPECT_EQ(button.WorldRect(), (Rect{10, kReferenceHeight - 80, 30, 40}));
}

}  // namespace
}  // namespace Quillmark::Platform
