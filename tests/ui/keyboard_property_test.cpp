// Whatever a child does with fingers and a mouse, once every finger and button is up no key stays down and
// nothing sounds on.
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

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
