// The pointer routing table, case by case: what each device event delivers, and the input state at delivery.
#include "platform/pointer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform {
namespace {

using K = InputEvent::Kind;

// One device event. The id tells fingers apart; the mouse steps leave it at 0.
struct Step {
  K kind;
  char where;  // 'A', 'B' or '-' for the gap
  int id = 0;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  // Each delivery as "event target touches held", e.g. "exit A 1 0".
  std::vector<std::string> delivered;
};

// Two targets with a gap between them, each writing down what it is told. A case queues its
// events, runs one frame and compares the whole list, so a delivery too many or in the wrong order
// fails as surely as a missing one.
class PointerTable : public ::testing::TestWithParam<Case> {
 protected:
  PointerTable() : headless(std::filesystem::path{}, 1, 0.25) {
    Scene& scene = headless.host().scene();
    for (char name : {'A', 'B'}) {
      Object& o = scene.CreateObject(std::string(1, name));
      // A spans 0 to 100 across and B 200 to 300, which leaves 100 to 200 as the gap. PointAt uses
      // the middle of each: 50, 250 and 150.
      o.rect = Placement::Box(name == 'A' ? 0 : 200, 0, 100, 100);
      o.AddComponent<Image>();
      auto& events = o.AddComponent<PointerEvents>();
      auto log = [this, name](const char* what) {
        // The name and the word are captured by value because the callbacks run long after this
        // constructor's locals are gone. The input is read inside the callback, so the numbers are
        // the state at the moment of delivery and not at the end of the frame.
        return [this, name, what] {
          const Input& in = headless.host().input();
          delivered.push_back(std::string(what) + " " + name + " " + std::to_string(in.touchCount()) + " " +
                              (in.mouseButtonHeld() ? "1" : "0"));
        };
      };
      events.onEnter.push_back(log("enter"));
      events.onExit.push_back(log("exit"));
      events.onDown.push_back(log("down"));
      events.onUp.push_back(log("up"));
      // The click goes through the button, not through PointerEvents, but into the same list, so
      // its place between up and exit is checked as well.
      o.AddComponent<Button>().onClick.push_back(log("click"));
    }
  }
  static Vec2 PointAt(char where) {
    return where == 'A' ? Vec2{50, 50} : where == 'B' ? Vec2{250, 50} : Vec2{150, 50};
  }

  HeadlessHost headless;
  std::vector<std::string> delivered;
};

TEST_P(PointerTable, DeliversWhatTheTableSays) {
  // All the steps wait in the queue before the single frame runs. The touch count and button state
  // must therefore change event by event within that frame: in TwoFingersCountTogether, A's up
  // still sees 2 touches and B's up sees 1.
  for (const Step& s : GetParam().steps) headless.host().QueueEvent({s.kind, PointAt(s.where), s.id, {}});
  headless.StepFrame();
  EXPECT_EQ(delivered, GetParam().delivered);
}

// A mouse press gives down with no enter before it, while a finger gives enter and then down. A
// release is delivered with the pointer still counted: the mouse's up and exit show the button as
// held, and a tap's exit shows 1 touch. A click needs the press and the release on the same
// target, so a drag from A to B ends with up on B and no click.
INSTANTIATE_TEST_SUITE_P(
    Routing, PointerTable,
    ::testing::Values(
        Case{"AHoveringMouseDeliversNothing",
             {{K::MouseMove, 'A'}, {K::MouseMove, '-'}, {K::MouseMove, 'B'}, {K::MouseUp, 'A'}},
             {}},
        Case{"MouseClickInPlace",
             {{K::MouseMove, 'A'}, {K::MouseDown, 'A'}, {K::MouseUp, 'A'}},
             {"down A 0 1", "up A 0 1", "click A 0 1", "exit A 0 1"}},
        Case{"MouseDragGoesUpWhereTheButtonRises",
             {{K::MouseDown, 'A'}, {K::MouseMove, '-'}, {K::MouseUp, 'B'}},
             {"down A 0 1", "exit A 0 1", "enter B 0 1", "up B 0 1", "exit B 0 1"}},
        Case{"MouseUpOverAGap", {{K::MouseDown, 'A'}, {K::MouseUp, '-'}}, {"down A 0 1", "exit A 0 1"}},
        Case{"ASecondDownWhileHeldIsOnlyAMove",
             {{K::MouseDown, 'A'}, {K::MouseDown, 'B'}, {K::MouseUp, 'B'}},
             {"down A 0 1", "exit A 0 1", "enter B 0 1", "up B 0 1", "exit B 0 1"}},
        Case{"AFingerAndTheMouseAreSeparatePointers",
             {{K::TouchBegin, 'A', 1},
              {K::MouseMove, 'B'},
              {K::MouseDown, 'B'},
              {K::TouchEnd, 'A', 1},
              {K::MouseUp, 'B'}},
             {"enter A 1 0", "down A 1 0", "down B 1 1", "up A 1 1", "click A 1 1", "exit A 1 1", "up B 0 1",
              "click B 0 1", "exit B 0 1"}},
        Case{"TouchTapExitsWhileStillCounted",
             {{K::TouchBegin, 'A', 1}, {K::TouchEnd, 'A', 1}},
             {"enter A 1 0", "down A 1 0", "up A 1 0", "click A 1 0", "exit A 1 0"}},
        Case{"TouchSlideExitsAndEnters",
             {{K::TouchBegin, 'A', 1}, {K::TouchMove, '-', 1}, {K::TouchMove, 'B', 1}, {K::TouchEnd, 'B', 1}},
             {"enter A 1 0", "down A 1 0", "exit A 1 0", "enter B 1 0", "up B 1 0", "exit B 1 0"}},
        Case{"TwoFingersCountTogether",
             {{K::TouchBegin, 'A', 1}, {K::TouchBegin, 'B', 2}, {K::TouchEnd, 'A', 1}, {K::TouchEnd, 'B', 2}},
             {"enter A 1 0", "down A 1 0", "enter B 2 0", "down B 2 0", "up A 2 0", "click A 2 0", "exit A 2 0",
              "up B 1 0", "click B 1 0", "exit B 1 0"}},
        Case{"ABeginOfAFingerAlreadyDownIsAMove",
             {{K::TouchBegin, 'A', 1}, {K::TouchBegin, 'B', 1}},
             {"enter A 1 0", "down A 1 0", "exit A 1 0", "enter B 1 0"}},
        Case{"MovesAndEndsOfUnknownFingersAreIgnored", {{K::TouchMove, 'A', 5}, {K::TouchEnd, 'A', 5}}, {}},
        Case{"TouchOverAGapDeliversNothing", {{K::TouchBegin, '-', 1}, {K::TouchEnd, '-', 1}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointerTargets, TheTopmostCanvasTakesThePointer) {
  HeadlessHost headless(std::filesystem::path{}, 1, 0.25);
  Scene& scene = headless.host().scene();
  // Each object sits on its own canvas and all share the same rectangle, so the point 50, 50 lies
  // in every one and only the sort order can decide between them.
  auto make = [&](const char* name, int order) -> Object& {
    Object& layer = scene.CreateObject(std::string(name) + "Layer");
    layer.AddComponent<Canvas>().SetSortOrder(order);
    Object& o = scene.CreateObject(name, &layer);
    o.rect = Placement::Box(0, 0, 100, 100);
    o.AddComponent<Image>();
    o.AddComponent<Button>();
    return o;
  };
  // Made before the lower one, so neither creation order nor a plain "last one wins" would pick it
  // by accident.
  Object& popup = make("popup", 40000);  // clamped to 32767, still the highest
  make("below", 10);
  EXPECT_EQ(PointerTargetAt(scene, {50, 50}), &popup);
  EXPECT_EQ(popup.parent()->GetComponent<Canvas>()->sortOrder(), Canvas::kMaxSortOrder);
  // A hidden object must let the pointer through to what lies under it, even though its canvas is
  // still the highest.
  popup.SetShown(false);
  EXPECT_EQ(PointerTargetAt(scene, {50, 50})->name(), "below");
}

}  // namespace
}  // namespace Quillmark::Platform
