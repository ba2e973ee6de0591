// The shell and the interface sounds.
#include "app/app_controller.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

// Checks the app shell through the recorded app calls and the mixer: the screen kept awake, the
// back key's quit, and interface sounds that overlap or have nothing to play. Each test starts
// from the scene the shared fixture builds.
class ShellTest : public TuneletTest {};

TEST_F(ShellTest, TheScreenIsKeptAwakeFromTheFirstFrame) {
  EXPECT_EQ(Calls("app"), std::vector<std::string>{"KeepScreenAwake(never)"});
  // Only the first app record matters, hence the break; the check above has already proved there
  // is one.
  for (const auto& r : headless().calls().records())
    if (r.service == "app") {
      EXPECT_EQ(r.frame, 0);
      break;
    }
  StepSeconds(60);
  EXPECT_TRUE(headless().app().screenAwake());
  EXPECT_EQ(Calls("app").size(), 1u) << "set once, never undone";
}

TEST_F(ShellTest, TheBackKeyQuitsAtOnceFromAnyState) {
  // The note is still held when escape arrives, so the quit cannot depend on an idle screen.
  MouseDown("noteE");
  Step();
  for (const char* key : {"space", "a"}) Key(key);
  Step();
  EXPECT_FALSE(headless().app().quitRequested());
  Key("escape");
  Step();
  EXPECT_TRUE(headless().app().quitRequested());
  EXPECT_EQ(Calls("app").back(), "Quit()");
}

TEST_F(ShellTest, RapidClicksOverlap) {
  auto* source = Obj("audioEffects").GetComponent<Platform::AudioSource>();
  refs.appController->PlayIconClick();
  refs.appController->PlayIconClick();
  refs.audioEffects->PlaySwitchModelick();
  // No frame runs between the three calls, so a count of three means no sound cut off the one
  // before.
  EXPECT_EQ(source->PlayingOnceCount(), 3u);
  EXPECT_EQ(source->clip, nullptr) << "one-shots leave the assigned clip alone";
}

TEST_F(ShellTest, AMissingClipOrSourceMakesTheSoundCallDoNothing) {
  refs.audioEffects->ac_click = nullptr;
  refs.audioEffects->PlayIconClick();
  // An emptied reference, unlike the null clip above, stops the call at the controller.
  refs.appController->audioEffects = {};
  refs.appController->PlayIconClick();
  EXPECT_EQ(host().mixer().PlayingCount(), 0);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
