// Whatever a child does with fingers and a mouse, once every finger and button is up no key stays down and
// nothing sounds on.
#include <iostream>
#include <random>

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

class KeyboardProperty : public TuneletTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(KeyboardProperty, NoKeyStaysDownAfterEveryPointerIsUp) {
  std::mt19937 rng(GetParam());
  // Keys, gaps between keys and a spot off the keyboard.
  const std::vector<std::string> keys = {"noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"};
  auto somewhere = [&]() -> Platform::Vec2 {
    const int pick = std::uniform_int_distribution<int>(0, 11)(rng);
    if (pick < 8) return At(keys[pick]);
    const Platform::Rect c1 = Obj("noteC1").WorldRect();
    if (pick < 11) return {c1.x + c1.w + 5 + 155.0f * (pick - 8), c1.y + c1.h / 2};  // the gap after a key
    return {640, 60};                                                                // the mode bar
  };
  using K = Platform::InputEvent::Kind;
  std::set<int> fingers;
  bool button = false;
  for (int i = 0; i < 300; ++i) {
    const int what = std::uniform_int_distribution<int>(0, 9)(rng);
    const int id = std::uniform_int_distribution<int>(1, 3)(rng);
    switch (what) {
      case 0:
      case 1:
        Queue(fingers.count(id) ? K::TouchMove : K::TouchBegin, somewhere(), id);
        fingers.insert(id);
        break;
      case 2:
        Queue(K::TouchEnd, {}, id);
        fingers.erase(id);
        break;
      case 3:
      case 4: Queue(K::MouseMove, somewhere()); break;
      case 5:
        Queue(K::MouseDown, somewhere());
        button = true;
        break;
      case 6:
        Queue(K::MouseUp, somewhere());
        button = false;
        break;
      default: Step(std::uniform_int_distribution<int>(1, 4)(rng)); break;
    }
  }
  for (int id : fingers) Queue(K::TouchEnd, {}, id);
  if (button) Queue(K::MouseUp, somewhere());
  Step();

  EXPECT_EQ(host().input().touchCount(), 0);
  EXPECT_FALSE(host().input().mouseButtonHeld());
  for (const auto& key : keys) EXPECT_EQ(SpriteOf(key).find("down"), std::string::npos) << key;
  // Fades take at most 1.5 s and no clip is longer than a few seconds: then every voice must be gone.
  double longest = 0;
  for (const auto& clip : refs.instrumentNotes->musicnote) longest = std::max(longest, clip->Duration());
  StepSeconds(longest + 0.1);
  EXPECT_TRUE(Voices().empty());
  EXPECT_EQ(host().mixer().PlayingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyboardProperty, ::testing::Range(1u, 41u));

// Fingers and the mouse on the keys while tunes are chosen, modes and instruments switch and random play runs:
// right after the last lift no key looks pressed and every voice left is fading, and once the longest fade has
// had a second more, nothing is left at all. Every step is written down as a script for the headless host, so a
// failing seed can be replayed there.
class KeyboardEverythingAtOnce : public TuneletTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  std::string script_;
  void Line(const std::string& line) { script_ += line + "\n"; }
  void Frames(int n) {
    Step(n);
    Line("frames " + std::to_string(n));
  }
  // A tap with finger 9, which nothing else uses: a mode, instrument or tune button's click.
  void Tap(const std::string& name) {
    Touch(9, name);
    Line("touch 9 " + name);
    Frames(1);
    Lift(9);
    Line("lift 9");
    Frames(1);
  }
};

TEST_P(KeyboardEverythingAtOnce, NothingRingsOnAfterTheLastLift) {
  std::mt19937 rng(GetParam());
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::vector<std::string> spots = {"noteC1", "noteD", "noteE",  "noteF",     "noteG",
                                          "noteA",  "noteB", "noteC2", "statusText"};
  const std::vector<std::string> buttons = {
      "freestyleBtn", "songplayBtn",       "randomplayBtn",     "pianoBtn",
      "violinBtn",    "ButtonJingleBells", "ButtonTwinkleStar", "ButtonMaryHadALittleLamb"};
  Tap("pianoBtn");
  std::set<int> fingers;
  bool button = false;
  for (int i = 0; i < 250; ++i) {
    const int id = 1 + pick(3);
    const std::string& at = spots[pick(static_cast<int>(spots.size()))];
    switch (pick(10)) {
      case 0:
      case 1:  // a finger comes down or slides
        Touch(id, at);
        Line("touch " + std::to_string(id) + " " + at);
        fingers.insert(id);
        break;
      case 2:
        Lift(id);
        Line("lift " + std::to_string(id));
        fingers.erase(id);
        break;
      case 3:
        MouseMove(at);
        Line("move " + at);
        break;
      case 4:
        MouseDown(at);
        Line("down " + at);
        button = true;
        break;
      case 5:
        MouseUp(at);
        Line("up " + at);
        button = false;
        break;
      case 6: Tap(buttons[pick(static_cast<int>(buttons.size()))]); break;
      default: Frames(1 + pick(20)); break;
    }
  }
  for (int id : fingers) {
    Lift(id);
    Line("lift " + std::to_string(id));
  }
  if (button) {
    MouseUp("statusText");
    Line("up statusText");
  }
  Frames(1);
  Tap("freestyleBtn");  // random play would go on pressing keys; the tap's lift is the last one

  for (const auto& key : spots)
    if (key != "statusText") {
      EXPECT_EQ(SpriteOf(key).find("down"), std::string::npos) << key;
    }
  for (auto* v : Voices()) EXPECT_TRUE(v->fading()) << v->GetObject().name() << " at full volume, held by nobody";
  StepSeconds(1.0 + 1.5);
  Line("wait 2.5");
  EXPECT_TRUE(Voices().empty());
  Line("expect-voices 0");
  if (HasFailure())
    std::cout << "# seed " << GetParam()
              << ", replay with tunelet --headless --seed 7 --frame-ms 15.625 --script -\n"
              << script_;
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyboardEverythingAtOnce,
                         ::testing::Values(1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u, 377u, 610u,
                                           987u, 1597u, 2584u, 4181u, 6765u, 10946u));

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
