// The three mode buttons and random play: what a switch changes, what a tap on the current mode leaves alone, and
// random keys at random intervals from the seeded generator.
#include <cmath>
#include <optional>

#include "ui/top_panel.hpp"
#include "data/note_names.hpp"
#include "platform/headless/headless_host.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Mode = UI::TopPanel::GameMode;
using Status = UI::PanelSongs::SongPlayStatus;

constexpr const char* kKeyObjects[8] = {"noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"};
constexpr const char* kKeyStems[8] = {"C1", "D", "E", "F", "G", "A", "B", "C2"};

class ModeTest : public TuneletTest {
 protected:
  size_t Sounds() { return Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount(); }
  std::vector<std::string> Icons() {
    return {SpriteOf("freestyleBtn"), SpriteOf("songplayBtn"), SpriteOf("randomplayBtn")};
  }
  bool SongPanelShown() { return Obj("panelSongs").ShownInHierarchy(); }
  bool KeyDown(int key) { return SpriteOf(kKeyObjects[key]) == std::string("spNote") + kKeyStems[key] + "down"; }
  std::vector<std::string> KeysDown() {
    std::vector<std::string> down;
    for (int k = 0; k < kKeyCount; ++k)
      if (KeyDown(k)) down.push_back(kKeyObjects[k]);
    return down;
  }
};

TEST_F(ModeTest, ATapOnTheCurrentModeDoesNothingAtAll) {
  const char* buttons[] = {"freestyleBtn", "songplayBtn", "randomplayBtn"};
  for (const char* button : buttons) {
    Click(button);
    Step(4);
    refs.panelNotes->NoteAPlay();  // a held key: a switch would release it
    const size_t sounds = Sounds();
    const auto icons = Icons();
    const std::string status = Status();
    const bool shown = SongPanelShown();
    const Mode mode = refs.topPanel->gameMode;
    const auto down = KeysDown();
    Click(button);
    EXPECT_EQ(Sounds(), sounds) << button;
    EXPECT_EQ(Icons(), icons) << button;
    EXPECT_EQ(Status(), status) << button;
    EXPECT_EQ(SongPanelShown(), shown) << button;
    EXPECT_EQ(refs.topPanel->gameMode, mode) << button;
    if (mode != Mode::Random) {
      EXPECT_EQ(KeysDown(), down) << button;
    }
  }
}

TEST_F(ModeTest, EachSwitchSoundsSetsTheIconsTextAndPanelAndReleasesTheKeys) {
  using V = std::vector<std::string>;
  struct Case {
    const char* button;
    Mode mode;
    V icons;
    const char* status;
    bool panelShown;
  } cases[] = {
      {"songplayBtn", Mode::SongPlay, {"spFreestyle", "spSongplaySel", "spRandom"}, "Learn A Tune", true},
      {"randomplayBtn", Mode::Random, {"spFreestyle", "spSongplay", "spRandomSel"}, "Random Play", false},
      {"songplayBtn", Mode::SongPlay, {"spFreestyle", "spSongplaySel", "spRandom"}, "Learn A Tune", true},
      {"freestyleBtn", Mode::Freestyle, {"spFreestyleSel", "spSongplay", "spRandom"}, "Freestyle Flute", false},
      {"randomplayBtn", Mode::Random, {"spFreestyle", "spSongplay", "spRandomSel"}, "Random Play", false},
      {"freestyleBtn", Mode::Freestyle, {"spFreestyleSel", "spSongplay", "spRandom"}, "Freestyle Flute", false},
  };
  Click("fluteBtn");
  refs.audioEffects->ac_click = nullptr;  // only the mode sound counts below
  for (const Case& c : cases) {
    refs.panelNotes->NoteC1Play();
    refs.panelNotes->NoteGPlay();
    const size_t sounds = Sounds();
    Click(c.button);
    EXPECT_EQ(Sounds(), sounds + 1) << c.button << ": the mode sound";
    EXPECT_EQ(refs.topPanel->gameMode, c.mode) << c.button;
    EXPECT_EQ(Icons(), c.icons) << c.button;
    EXPECT_EQ(Status(), c.status) << c.button;
    EXPECT_EQ(SongPanelShown(), c.panelShown) << c.button;
    EXPECT_EQ(refs.panelSongs->songPlayStatus, Status::stopped) << c.button;
    if (c.mode != Mode::Random) {
      EXPECT_TRUE(KeysDown().empty()) << c.button;
    }
    Step(70);
  }
}

TEST_F(ModeTest, LeavingSongPlayStopsTheTuneAndReleasesEveryKey) {
  Click("songplayBtn");
  for (int i = 0; i < kKeyCount; ++i) Click(kKeyObjects[i]);
  ASSERT_EQ(Voices().size(), 8u) << "every key plays freely until a tune is chosen";
  Click("ButtonHappyBirthday");
  MouseDown("noteC1");
  Step();
  ASSERT_TRUE(KeyDown(0));
  Audio::MusicNote* held = Voices("C").back();
  ASSERT_EQ(Volume(held), 1.0f);
  Click("freestyleBtn");  // the mouse's up on C goes first and advances the tune; then the switch
  Click("freestyleBtn");
  EXPECT_EQ(refs.panelSongs->songPlayStatus, Status::stopped);
  EXPECT_FALSE(SongPanelShown());
  EXPECT_EQ(Status(), "Freestyle Piano");
  for (int k = 0; k < kKeyCount; ++k) EXPECT_EQ(SpriteOf(kKeyObjects[k]), std::string("spNote") + kKeyStems[k]);
  Step();
  EXPECT_LT(Volume(held), 1.0f);
}

TEST_F(ModeTest, LeavingWithAHeldLitKeyReleasesItAndClearsTheLighting) {
  Click("songplayBtn");
  Click("ButtonJingleBells");
  ASSERT_EQ(SpriteOf("noteE"), "spNoteHiliteE");
  refs.panelNotes->NoteEPlay();
  Audio::MusicNote* held = Voices("E").back();
  refs.topPanel->TapButtonRandom();
  EXPECT_EQ(SpriteOf("noteE"), "spNoteE") << "ResetNotes passed the gate: the tune was stopped first";
  Step();
  EXPECT_LT(Volume(held), 1.0f);
}

// Random play, predicted from a copy of the host's generator taken before the switch: the interval is drawn
// before the key, and a key is pressed at the first frame its timer goes below zero.
class RandomPlayTest : public ModeTest {
 protected:
  struct Draw {
    float interval;
    int key;
  };
  static Draw Next(Platform::Random& r) {
    const float interval = r.Range(0.125f, 1.0f);
    return {interval, r.Range(0, kKeyCount)};
  }
  // Frames from one press to the next: the timer counts down by one frame a frame until it is below zero.
  static int FramesFor(float interval) { return static_cast<int>(std::floor(interval / kFrame)) + 1; }

  // The key random play pressed in the frame just run, found by its new voice.
  std::optional<int> PressedNow(std::vector<Platform::ObjectId>& seen) {
    std::optional<int> pressed;
    for (auto* v : Voices()) {
      const Platform::ObjectId id = v->GetObject().id();
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      pressed = KeyIndex(v->GetObject().name());
    }
    return pressed;
  }
};

TEST_F(RandomPlayTest, KeysFollowTheSeededDrawsAtTheirIntervals) {
  Platform::Random predict = host().random();
  std::vector<Platform::ObjectId> seen;
  refs.topPanel->TapButtonRandom();
  EXPECT_TRUE(Voices().empty()) << "nothing before the mode bar's next per-frame step";
  Step();
  Draw draw = Next(predict);
  ASSERT_EQ(PressedNow(seen), draw.key) << "the first press, on the first per-frame step after the switch";
  for (int press = 1; press < 20; ++press) {
    const int previous = draw.key;
    ASSERT_GE(draw.interval, 0.125f);
    ASSERT_LE(draw.interval, 1.0f);
    const int frames = FramesFor(draw.interval);
    for (int f = 1; f < frames; ++f) {
      Step();
      ASSERT_EQ(PressedNow(seen), std::nullopt) << "press " << press << ", frame " << f << " of " << frames;
    }
    EXPECT_TRUE(KeyDown(previous)) << "held until its turn";
    Step();
    draw = Next(predict);
    ASSERT_EQ(PressedNow(seen), draw.key) << "press " << press;
    EXPECT_EQ(KeysDown(), std::vector<std::string>{kKeyObjects[draw.key]}) << "the previous key released first";
  }
}

// The names of the voices random play starts in `frames` frames on a fresh host with `seed`.
std::vector<std::string> RandomNotes(uint64_t seed, int frames) {
  Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, seed, kFrame);
  SceneRefs refs = BuildScene(headless.host());
  headless.StepFrame();
  refs.topPanel->TapButtonRandom();
  std::vector<std::string> notes;
  std::vector<Platform::ObjectId> seen;
  for (int i = 0; i < frames; ++i) {
    headless.StepFrame();
    Platform::Object* c = refs.notesContainer.get();
    for (size_t v = 0; c && v < c->ChildCount(); ++v) {
      Platform::Object* voice = c->Child(v);
      if (std::find(seen.begin(), seen.end(), voice->id()) != seen.end()) continue;
      seen.push_back(voice->id());
      notes.push_back(std::to_string(i) + ":" + voice->name());
    }
  }
  return notes;
}

TEST(RandomPlaySeed, TheSameSeedPlaysTheSameKeysAtTheSameFrames) {
  const auto first = RandomNotes(42, 64 * 6);
  EXPECT_GE(first.size(), 6u);
  EXPECT_EQ(RandomNotes(42, 64 * 6), first);
  EXPECT_NE(RandomNotes(43, 64 * 6), first);
}

TEST_F(RandomPlayTest, AFingerOnTheScreenPausesThePressesButNotTheDraws) {
  Platform::Random predict = host().random();
  std::vector<Platform::ObjectId> seen;
  refs.topPanel->TapButtonRandom();
  Step();
  const Draw first = Next(predict);
  ASSERT_EQ(PressedNow(seen), first.key);
  Touch(1, "statusText");  // a finger resting on the status line, off every key
  // While it rests there three turns come and go, each drawn but not played.
  int frames = FramesFor(first.interval);
  for (int turn = 0; turn < 3; ++turn) {
    Step(frames);
    EXPECT_EQ(PressedNow(seen), std::nullopt) << "turn " << turn;
    frames = FramesFor(Next(predict).interval);
  }
  Lift(1);
  Step(frames);
  const Draw after = Next(predict);
  EXPECT_EQ(PressedNow(seen), after.key) << "the timer ran on under the finger";
}

// A finger resting anywhere holds off random play's presses, never the release of the key it pressed last.
class RandomPlayUnderAFinger : public RandomPlayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RandomPlayUnderAFinger, TheKeyPressedLastIsReleasedAtItsTurn) {
  const std::string spot = GetParam();
  Platform::Random predict = host().random();
  refs.topPanel->TapButtonRandom();
  Step();
  const Draw first = Next(predict);
  ASSERT_TRUE(KeyDown(first.key));
  Audio::MusicNote* voice = Voices(kKeyCases[first.key].note).back();
  const int fingerKey = (first.key + 1) % kKeyCount;
  Touch(1, spot == "another key" ? kKeyObjects[fingerKey] : spot);
  Step(FramesFor(first.interval) + 1);  // its turn, then the fade's first step down
  EXPECT_FALSE(KeyDown(first.key)) << "released at its turn";
  EXPECT_LT(Volume(voice), 1.0f) << "and fading";
  if (spot == "another key") {
    EXPECT_TRUE(KeyDown(fingerKey)) << "the finger's key stays down";
  }
}

INSTANTIATE_TEST_SUITE_P(Spots, RandomPlayUnderAFinger, ::testing::Values("statusText", "pianoBtn", "another key"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, ' ');
                           return name;
                         });

TEST_F(RandomPlayTest, LeavingKeepsTheLastNoteAndTheTimer) {
  Platform::Random predict = host().random();
  refs.topPanel->TapButtonRandom();
  Step();
  const Draw first = Next(predict);
  ASSERT_TRUE(KeyDown(first.key));
  Step(3);
  refs.topPanel->TapButtonFreestyle();
  EXPECT_TRUE(KeysDown().empty()) << "the switch released every key";
  const size_t voices = Voices().size();
  StepSeconds(2);
  refs.topPanel->TapButtonSongPlay();
  StepSeconds(2);
  EXPECT_LE(Voices().size(), voices) << "nothing is pressed outside Random Play";
  refs.topPanel->TapButtonFreestyle();
  refs.topPanel->TapButtonRandom();
  refs.panelSongs->stepthru = false;  // the switch's reset set it; only a release can set it again
  // The timer resumes with what was left, three frames into the first interval.
  const int left = FramesFor(first.interval) - 3;
  ASSERT_GT(left, 1);
  Step(left - 1);
  EXPECT_TRUE(KeysDown().empty());
  EXPECT_FALSE(refs.panelSongs->stepthru);
  Step();
  EXPECT_TRUE(refs.panelSongs->stepthru) << "the kept last note was released again";
  EXPECT_EQ(KeysDown(), std::vector<std::string>{kKeyObjects[Next(predict).key]});
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
