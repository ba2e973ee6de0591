// What the keyboard and the song panel show a child beyond the sprites: the lit key pulses while it waits, a wrong
// key wobbles without a sound, a sounding press bounces, the chosen tune stays marked, and the end of a tune is
// celebrated once before everything comes to rest.
#include <algorithm>

#include "platform/animator.hpp"
#include "platform/flourish.hpp"
#include "support/tunelet_fixture.hpp"
#include "ui/celebration.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using S = Data::SongsData;
using Motion = Platform::Flourish::Motion;

class FeedbackTest : public TuneletTest {
 protected:
  UI::PanelSongs& songs() { return *refs.panelSongs; }
  double Now() { return host().clock().time; }
  Motion MotionOf(const std::string& name) {
    const auto* f = Obj(name).GetComponent<Platform::Flourish>();
    return f ? f->MotionAt(Now()) : Motion::none;
  }
  // The keys whose flourish pulses now (perhaps under the bounce of the press that lit it again).
  std::vector<std::string> Pulsing() {
    std::vector<std::string> out;
    for (const KeyCase& k : kKeyCases)
      if (const auto* f = Obj(k.object).GetComponent<Platform::Flourish>(); f && f->Pulsing())
        out.push_back(k.object);
    return out;
  }
  // The keys showing their hilite sprite.
  std::vector<std::string> Lit() {
    std::vector<std::string> out;
    for (const KeyCase& k : kKeyCases)
      if (SpriteOf(k.object) == std::string("spNoteHilite") + k.stem) out.push_back(k.object);
    return out;
  }
  static std::string KeyOf(const std::string& note) {
    for (const KeyCase& k : kKeyCases)
      if (note == k.note) return k.object;
    return "";
  }
  void Choose(const std::string& control) {
    if (!Obj("panelSongs").ShownInHierarchy()) Click("songplayBtn");
    Click(control);
  }
  // Clicks each lit key until the tune's last note is released; checks on the way that only the lit key pulses.
  void FinishTune() {
    const S::Song& song = *S::CurrentSong;
    for (size_t guard = 0; guard <= song.size(); ++guard) {
      if (songs().stepthru && songs().SongPlayptr == static_cast<int32_t>(song.size())) return;
      const std::string key = KeyOf(song[static_cast<size_t>(songs().SongPlayptr - 1)]);
      EXPECT_EQ(Pulsing(), std::vector<std::string>{key}) << "note " << songs().SongPlayptr;
      Click(key);
    }
    ADD_FAILURE() << "the tune did not end";
  }
  // Objects with a component that still asks for a frame: empty once the app may rest.
  std::vector<std::string> WantingFrames() {
    std::vector<std::string> out;
    scene().ForEachObject([&](Platform::Object& o, int) {
      if (!o.ShownInHierarchy()) return;
      for (const auto& c : o.components())
        if (c->started() && c->NextFrameWanted() != Platform::kNeverDue) out.push_back(o.name());
    });
    return out;
  }
  size_t Voices(const std::string& note) { return TuneletTest::Voices(note).size(); }
  std::vector<std::string> Marked() {
    std::vector<std::string> out;
    for (const S::Entry& row : S::kBook)
      if (SpriteOf(row.control) == "spSongButtonSel") {
        out.push_back(row.control);
      } else {
        EXPECT_EQ(SpriteOf(row.control), "spSongButton") << row.control;
      }
    return out;
  }
};

TEST_F(FeedbackTest, AWrongKeyWobblesSilentlyWhileAPressThatSoundsBounces) {
  Choose("ButtonTwinkleStar");
  ASSERT_EQ(Lit(), std::vector<std::string>{"noteC1"});
  EXPECT_EQ(Pulsing(), std::vector<std::string>{"noteC1"});

  MouseDown("noteG");
  Step();
  EXPECT_EQ(MotionOf("noteG"), Motion::wobble);
  EXPECT_EQ(Voices("G"), 0u) << "a wrong key stays silent";
  EXPECT_EQ(MotionOf("noteC1"), Motion::pulse) << "the lit key goes on waiting";
  MouseUp("noteG");
  StepSeconds(Platform::Flourish::kWobbleSeconds);
  EXPECT_EQ(MotionOf("noteG"), Motion::none) << "briefly";

  MouseDown("noteC1");
  Step();
  EXPECT_EQ(Voices("C"), 1u);
  EXPECT_EQ(MotionOf("noteC1"), Motion::bounce);
  StepSeconds(Platform::Flourish::kBounceSeconds);
  EXPECT_EQ(MotionOf("noteC1"), Motion::none) << "pressed, it waits no more";
  MouseUp("noteC1");
  Step(2);
  EXPECT_EQ(Pulsing(), std::vector<std::string>{"noteC1"}) << "the tune's second C";

  // Outside a tune every key sounds and bounces, and nothing wobbles.
  Click("freestyleBtn");
  for (const KeyCase& k : kKeyCases) {
    MouseDown(k.object);
    Step();
    EXPECT_EQ(MotionOf(k.object), Motion::bounce) << k.object;
    MouseUp(k.object);
    Step();
  }
}

TEST_F(FeedbackTest, ThePulseFollowsTheLitKeyAndStopsAtTheEndOrWhenTheModeChanges) {
  Choose("ButtonTwinkleStar");
  FinishTune();
  EXPECT_TRUE(Pulsing().empty()) << "the end of the tune";

  const char* leave[] = {"freestyleBtn", "randomplayBtn"};
  for (const char* button : leave) {
    Choose("ButtonJingleBells");
    Click("noteE");
    ASSERT_EQ(Pulsing(), std::vector<std::string>{"noteE"}) << button;
    Click(button);
    EXPECT_TRUE(Pulsing().empty()) << button;
    StepSeconds(1.5);
    EXPECT_TRUE(Pulsing().empty()) << button << ": random play's presses light nothing";
  }
}

TEST_F(FeedbackTest, TheEndIsCelebratedOnceAndThenEverythingComesToRest) {
  // A jingle of five silent seconds: still playing at every check below, so a second play would show.
  auto jingle = std::make_shared<Platform::AudioClip>();
  jingle->name = "jingle";
  jingle->frames = 5 * Platform::kMixRate;
  jingle->samples.assign(static_cast<size_t>(jingle->frames), 0);
  refs.audioEffects->ac_jingle = jingle;
  const auto* fx = Obj("audioEffects").GetComponent<Platform::AudioSource>();
  UI::Celebration* celebration = Obj("celebration").GetComponent<UI::Celebration>();
  ASSERT_NE(celebration, nullptr);
  EXPECT_FALSE(Obj("celebration").ShownInHierarchy()) << "idle: hidden";

  Choose("ButtonLondonBridge");
  StepSeconds(0.5);  // the choice's click is over
  FinishTune();
  EXPECT_TRUE(Obj("celebration").ShownInHierarchy()) << "in the frame of the last release";
  EXPECT_EQ(celebration->playCount(), 1);
  EXPECT_EQ(fx->PlayingOnceCount(), 1u) << "the jingle";
  const Platform::Rect start = Platform::DrawnRect(Obj("confetti0"), Now());
  Step(10);
  EXPECT_NE(Platform::DrawnRect(Obj("confetti0"), Now()), start) << "the confetti flies";
  EXPECT_NE(Obj("confetti0").WorldRect(), Obj("confetti1").WorldRect());
  // The pieces take no pointer: a press on one reaches the key beneath it (a wrong one here: it wobbles).
  const Platform::Vec2 at = Obj("confetti0").WorldRect().Centre();
  const auto beneath = std::find_if(std::begin(kKeyCases), std::end(kKeyCases),
                                    [&](const KeyCase& k) { return Obj(k.object).WorldRect().Contains(at); });
  ASSERT_NE(beneath, std::end(kKeyCases));
  ASSERT_STRNE(beneath->object, "noteC1") << "the tune's last key, which would sound";
  Queue(Platform::InputEvent::Kind::MouseDown, at);
  Step();
  EXPECT_EQ(MotionOf(beneath->object), Motion::wobble);
  Queue(Platform::InputEvent::Kind::MouseUp, at);
  Step();

  StepSeconds(UI::Celebration::kSeconds - 0.2);
  EXPECT_FALSE(Obj("celebration").ShownInHierarchy()) << "hidden again after about two seconds";
  EXPECT_EQ(MotionOf("ButtonAlouette"), Motion::pulse) << "the tunes invite the next";
  EXPECT_EQ(MotionOf("ButtonYouAreMySunshine"), Motion::pulse);
  StepSeconds(Platform::Flourish::kPulsePeriod + 0.1);
  EXPECT_EQ(MotionOf("ButtonAlouette"), Motion::none) << "once";
  EXPECT_EQ(celebration->playCount(), 1) << "once per tune, however many frames the finished tune sees";
  EXPECT_EQ(fx->PlayingOnceCount(), 1u) << "the jingle was played once";
  EXPECT_EQ(Status(), "Learn A tune");
  EXPECT_EQ(WantingFrames(), std::vector<std::string>{}) << "nothing asks for a frame";
}

// The star is what a small child sees of the end: it must come out of nothing, grow big, jump, and be gone in time,
// all inside the keyboard, and a finger on it still plays the key beneath. Its size comes and goes in the drawing
// only, so its picture is rasterised at one size, not at every size it passes through.
TEST_F(FeedbackTest, TheStarGrowsBigJumpsAndGoesWithoutTakingAKey) {
  Choose("ButtonLondonBridge");
  StepSeconds(0.5);
  FinishTune();
  const Platform::Object& starObject = Obj("celebrationStar");
  ASSERT_TRUE(starObject.ShownInHierarchy()) << "in the frame of the last release";
  const Platform::Rect pool = Obj("celebration").WorldRect();
  const float posedHeight = Platform::PoseRect(starObject, Now()).h;
  std::vector<Platform::Rect> seen;
  bool pressed = false;
  while (starObject.ShownInHierarchy() && seen.size() < 1000) {
    const Platform::Rect star = Platform::DrawnRect(starObject, Now());
    seen.push_back(star);
    EXPECT_GE(star.y, pool.y - 0.5f) << "frame " << seen.size() << ": never over the tunes";
    EXPECT_LE(star.y + star.h, pool.y + pool.h + 0.5f) << "frame " << seen.size();
    EXPECT_NEAR(Platform::PoseRect(starObject, Now()).h, posedHeight, 0.01f) << "frame " << seen.size();
    if (!pressed && star.h >= 0.8f * pool.h) {
      // A wrong key for the finished tune, under the star's face: it wobbles, so the press reached it.
      const Platform::Vec2 at{Obj("noteF").WorldRect().Centre().x, star.Centre().y};
      ASSERT_TRUE(Obj("noteF").WorldRect().Contains(at));
      Queue(Platform::InputEvent::Kind::MouseDown, at);
      Step();
      EXPECT_EQ(MotionOf("noteF"), Motion::wobble);
      Queue(Platform::InputEvent::Kind::MouseUp, at);
      pressed = true;
    }
    Step();
  }
  ASSERT_GT(seen.size(), 10u);
  EXPECT_TRUE(pressed) << "it grew to most of the keyboard's height";
  EXPECT_LT(seen.front().h, 0.25f * pool.h) << "it grows out of nothing";
  EXPECT_LT(seen.back().h, 0.25f * pool.h) << "and shrinks away";
  // Two jumps: its centre rises clearly above where it stands, and comes back down, twice.
  float rest = pool.y, highest = pool.y + pool.h;
  for (const Platform::Rect& r : seen)
    if (r.h >= 0.8f * pool.h) {
      rest = std::max(rest, r.Centre().y);
      highest = std::min(highest, r.Centre().y);
    }
  const float up = rest - 0.5f * (rest - highest);
  int jumps = 0;
  bool aloft = false;
  for (const Platform::Rect& r : seen) {
    if (!aloft && r.Centre().y < up) ++jumps;
    aloft = r.Centre().y < up;
  }
  EXPECT_GE(rest - highest, 0.05f * pool.h);
  EXPECT_EQ(jumps, 2);
  EXPECT_LE(static_cast<double>(seen.size()) * kFrame, UI::Celebration::kSeconds + kFrame) << "gone within its 2 s";
  EXPECT_FALSE(Obj("celebration").ShownInHierarchy());
}

TEST_F(FeedbackTest, TheChosenTuneIsMarkedUntilLearnATuneIsLeft) {
  Click("songplayBtn");
  EXPECT_EQ(Marked(), std::vector<std::string>{});
  Click("ButtonOdeToJoy");
  EXPECT_EQ(Marked(), std::vector<std::string>{"ButtonOdeToJoy"});
  Click("ButtonSilentNight");
  CloseAd();
  EXPECT_EQ(Marked(), std::vector<std::string>{"ButtonSilentNight"}) << "only one at a time";
  songs().SongsPress(Obj("noteC1"));
  EXPECT_EQ(Marked(), std::vector<std::string>{"ButtonSilentNight"}) << "restarted under its old name";
  for (const char* leave : {"freestyleBtn", "randomplayBtn"}) {
    Choose("ButtonHappyBirthday");
    ASSERT_EQ(Marked(), std::vector<std::string>{"ButtonHappyBirthday"});
    Click(leave);
    Click("songplayBtn");
    EXPECT_EQ(Marked(), std::vector<std::string>{}) << leave;
  }
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
