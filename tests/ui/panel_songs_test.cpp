// The song panel: choosing a tune, lighting it key by key as a child plays it, its end, and the choices that
// must not spoil it.
#include "ui/panel_songs.hpp"

#include <algorithm>

#include "data/note_names.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using S = Data::SongsData;
using Status = UI::PanelSongs::SongPlayStatus;

// Plays tunes with simulated clicks and frames and checks what a child would see and hear: the lit
// key, its pressed sprite, the new voices and the status text. A choice sets SongPlayptr to 0 and
// stepthru to true; the next frame lights a key, moves SongPlayptr on by one and clears stepthru
// until that key is released. SongPlayptr so counts the notes reached, and the current note is at
// SongPlayptr - 1. Tests that look between a choice and its lighting call SongsPress directly,
// because Click lets frames run. The tune itself is shared through the static S::CurrentSong.
struct TuneRow {
  const char* control;
  const S::Song* song;
  // Compared with CurrentSongName() and also used as the test case's name, so it must be unique
  // and a plain identifier.
  const char* field;
  const char* title;
  // Spelled out instead of built from the title, because the two can differ: "My Sunshine" on the
  // button, "Playing You Are My Sunshine" in the status line.
  const char* status;
  // True where the choice must first ask for and show an ad; for the other rows no ad request at
  // all is allowed.
  bool interstitial;
};
// With the size fixed at 26, a surplus row does not compile, while a missing one would leave a row
// of null pointers that still runs as a test case.
const TuneRow kTuneRows[26] = {
    {"ButtonAlouette", &S::allouette, "allouette", "Alouette", "Playing Alouette", false},
    {"ButtonAmazingGrace", &S::amazingGrace, "amazingGrace", "Amazing Grace", "Playing Amazing Grace", false},
    {"ButtonAuldLangSyne", &S::auldLangSyne, "auldLangSyne", "Auld Lang Syne", "Playing Auld Lang Syne", false},
    {"ButtonAwayInAManger", &S::awayInAManger, "awayInAManger", "Away In A Manger", "Playing Away In A Manger",
     true},
    {"ButtonBrahmsLullaby", &S::brahmsLullaby, "brahmsLullaby", "Brahms Lullaby", "Playing Brahms Lullaby", false},
    {"ButtonDannyBoy", &S::dannyBoy, "dannyBoy", "Danny Boy", "Playing Danny Boy", false},
    {"ButtonFrereJacques", &S::frereJaques, "frereJaques", "Frere Jacques", "Playing Frere Jacques", false},
    {"ButtonGoingHome", &S::goingHome, "goingHome", "Going Home", "Playing Going Home", false},
    {"ButtonHappyBirthday", &S::happyBirthday, "happyBirthday", "Happy Birthday", "Playing Happy Birthday", false},
    {"ButtonHushLittleBaby", &S::hushLittleBaby, "hushLittleBaby", "Hush Little Baby", "Playing Hush Little Baby",
     true},
    {"ButtonJingleBells", &S::jingleBells, "jingleBells", "Jingle Bells", "PlayingJingle Bells", false},
    {"ButtonJoyToTheWorld", &S::joyToTheWorld, "joyToTheWorld", "Joy To The World", "Playing Joy To The World",
     false},
    {"ButtonLondonBridge", &S::londonBridge, "londonBridge", "London Bridge",
     "Playing London Bridge Is Falling Down", false},
    {"ButtonMaryHadALittleLamb", &S::maryHadALittleLamb, "maryHadALittleLamb", "Mary's Lamb",
     "Playing Mary Had A Little Lamb", false},
    {"ButtonMerryChristmas", &S::merryChristmas, "merryChristmas", "Merry Christmas", "Playing Merry Christmas",
     false},
    {"ButtonOdeToJoy", &S::odeToJoy, "odeToJoy", "Ode To Joy", "Playing Ode To Joy", false},
    {"ButtonOHolyNight", &S::oHolyNight, "oHolyNight", "O Holy Night", "Playing O Holy Night", true},
    {"ButtonOhSuzanna", &S::oHSuzanna, "oHSuzanna", "Oh Suzanna", "Playing Oh Suzanna", false},
    {"ButtonOldMacdonald", &S::oldMacdonald, "oldMacdonald", "Old Macdonald", "Playing Old Macdonald", false},
    {"ButtonSaintsGoMarchingIn", &S::saintsGoMarchingIn, "saintsGoMarchingIn", "When The Saints",
     "Playing When The Saints Go Marching In", false},
    {"ButtonScarboroughFair", &S::scarboroughFair, "scarboroughFair", "Scarborough Fair",
     "Playing Scarborough Fair", false},
    {"ButtonScotlandTheBrave", &S::scotlandTheBrave, "scotlandTheBrave", "Scotland The Brave",
     "Playing Scotland The Brave", false},
    {"ButtonSilentNight", &S::silentNight, "silentNight", "Silent Night", "Playing Silent Night", true},
    {"ButtonTwinkleStar", &S::twinkleStar, "twinkleStar", "Twinkle Twinkle", "Playing Twinkle Twinkle Little Star",
     false},
    {"ButtonYankeeDoodle", &S::yankeeDoodle, "yankeeDoodle", "Yankee Doodle", "Playing Yankee Doodle", false},
    {"ButtonYouAreMySunshine", &S::youAreMySunshine, "youAreMySunshine", "My Sunshine",
     "Playing You Are My Sunshine", false},
};

// The note must be one of the names in kKeyCases, matched exactly, since the search result is
// dereferenced directly.
const KeyCase& KeyOf(const std::string& note) {
  return *std::find_if(std::begin(kKeyCases), std::end(kKeyCases),
                       [&](const KeyCase& k) { return note == k.note; });
}

// Must agree with the frame length behind Step, as the end of a tune is timed to the exact frame.
constexpr int kFramesPerSecond = 64;

class SongPlayTest : public TuneletTest {
 protected:
  UI::PanelSongs& songs() { return *refs.panelSongs; }
  UI::PanelNotes& keys() { return *refs.panelNotes; }
  // Useful only as a difference around a press, since other effects may already be playing.
  size_t Clicks() { return Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount(); }

  // The keys showing their hilite sprite.
  std::vector<std::string> Lit() {
    std::vector<std::string> lit;
    // A key held down shows its "down" sprite and so is not counted. The result follows the
    // table's order, and comparing it with a one-element vector also fails when a second key is
    // lit.
    for (const KeyCase& k : kKeyCases)
      if (SpriteOf(k.object) == std::string("spNoteHilite") + k.stem) lit.push_back(k.object);
    return lit;
  }
  // Ids and not a count: an old voice that ends while a new one starts would leave the count
  // unchanged and hide the new sound.
  std::vector<Platform::ObjectId> VoiceIds(const std::string& note) {
    std::vector<Platform::ObjectId> ids;
    for (auto* v : Voices(note)) ids.push_back(v->GetObject().id());
    return ids;
  }
  // Voices of `note` that were not there in `before`.
  size_t NewVoices(const std::vector<Platform::ObjectId>& before, const std::string& note) {
    size_t n = 0;
    for (auto id : VoiceIds(note)) n += std::find(before.begin(), before.end(), id) == before.end();
    return n;
  }

  // A child's turn at one note: a wrong key first, which must stay silent, then the lit key pressed and released.
  void PlayNote(const std::string& note, const std::string& context) {
    const KeyCase& right = KeyOf(note);
    // The next key in the table, wrapping from the last to the first, so it always differs from
    // the right one.
    const KeyCase& wrong = kKeyCases[(KeyIndex(note) + 1) % kKeyCount];
    // A fatal failure here leaves only this helper; the caller has to check HasFatalFailure
    // itself.
    ASSERT_EQ(Lit(), std::vector<std::string>{right.object}) << context;
    const auto wrongBefore = VoiceIds(wrong.note);
    Click(wrong.object);
    EXPECT_EQ(NewVoices(wrongBefore, wrong.note), 0u) << context << ": a wrong key sounded";
    EXPECT_EQ(Lit(), std::vector<std::string>{right.object}) << context;
    // Taken after the wrong key's click, so only the right key's own press can add a voice.
    const auto before = VoiceIds(note);
    MouseDown(right.object);
    // The press and the release each get a frame, so the "down" sprite and the new voice are seen
    // while the key is still held.
    Step();
    EXPECT_EQ(SpriteOf(right.object), std::string("spNote") + right.stem + "down") << context;
    EXPECT_EQ(NewVoices(before, note), 1u) << context;
    MouseUp(right.object);
    Step();
  }

  // Plays the current tune from the note lit now to its end, a click on each lit key; the end's first
  // continuation starts in the frame of the last release.
  void FinishTune() {
    // Needs a key already lit: with SongPlayptr at 0 the index below would wrap round.
    const S::Song& song = *S::CurrentSong;
    // One pass more than there are notes, to see the end after the last click. For 24 notes from
    // the first, passes 1 to 24 click and pass 25 returns.
    for (size_t guard = 0; guard <= song.size(); ++guard) {
      // Both conditions are needed: SongPlayptr already equals the size while the last key is lit,
      // and stepthru turns true only once it is released.
      if (songs().stepthru && songs().SongPlayptr == static_cast<int32_t>(song.size())) return;
      Click(KeyOf(song[static_cast<size_t>(songs().SongPlayptr - 1)]).object);
    }
    ADD_FAILURE() << "the tune did not end";
  }
  // Opens the panel only when it is hidden, so a test can also choose again in the middle of a
  // tune.
  void Choose(const std::string& control) {
    if (!Obj("panelSongs").ShownInHierarchy()) Click("songplayBtn");
    Click(control);
  }
};

class TuneButtons : public SongPlayTest, public ::testing::WithParamInterface<TuneRow> {};

TEST_P(TuneButtons, AChildPlaysTheWholeTuneKeyByKey) {
  const TuneRow& r = GetParam();
  Click("songplayBtn");
  ASSERT_TRUE(Obj("panelSongs").ShownInHierarchy());
  // Counted after the panel is opened, so the sound of that tap is not taken for the tune
  // button's.
  const size_t clicks = Clicks();
  Click(r.control);
  EXPECT_EQ(Clicks(), clicks + 1) << "the interface click";
  const std::vector<std::string> interstitial = {"IsInterstitialReady(true)", "ShowInterstitial()"};
  EXPECT_EQ(AdRequests(), r.interstitial ? interstitial : std::vector<std::string>{});
  if (r.interstitial) CloseAd();
  EXPECT_EQ(Status(), r.status);
  EXPECT_EQ(S::CurrentSong, r.song) << "the book's own sequence, not a copy";
  EXPECT_STREQ(S::CurrentSongName(), r.field);
  EXPECT_EQ(Obj(r.control).GetComponentInSubtree<Platform::Text>()->text, r.title);

  for (size_t i = 0; i < r.song->size(); ++i) {
    PlayNote((*r.song)[i], std::string(r.field) + " note " + std::to_string(i));
    // Stops at the first note whose key is not lit; otherwise every later note would fail as well.
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(Lit().empty()) << "nothing lit after the last note";
  EXPECT_EQ(songs().SongPlayptr, static_cast<int32_t>(r.song->size()));
  // The wait began in the frame of the last release, so 63 more frames fall one short of the
  // second and the 64th ends it. The text then has a small t, unlike the "Learn A Tune" shown on
  // entering the mode.
  Step(kFramesPerSecond - 1);
  EXPECT_EQ(Status(), r.status) << "not before a second has passed";
  Step();
  EXPECT_EQ(Status(), "Learn A tune");
}

INSTANTIATE_TEST_SUITE_P(TwentySixTunes, TuneButtons, ::testing::ValuesIn(kTuneRows),
                         [](const auto& info) { return std::string(info.param.field); });

TEST_F(SongPlayTest, AChoiceLightsNothingUntilTheNextFrame) {
  Choose("ButtonTwinkleStar");
  FinishTune();  // any state; the choice below must reset it
  Choose("ButtonTwinkleStar");
  Click("noteC1");
  Click("noteC1");
  ASSERT_EQ(Lit(), std::vector<std::string>{"noteG"});
  // Called directly, so no frame runs and the state between the choice and its first lighting can
  // be seen.
  songs().SongsPress(Obj("ButtonJingleBells"));
  EXPECT_EQ(songs().SongPlayptr, 0);
  EXPECT_TRUE(songs().stepthru);
  EXPECT_EQ(songs().songPlayStatus, Status::playing);
  EXPECT_EQ(Lit(), std::vector<std::string>{"noteG"}) << "the old tune's key stays lit until the next frame";
  // G is the key still lit from the old tune and E the first note of the new one; neither may
  // sound yet.
  const auto g = VoiceIds("G"), e = VoiceIds("E");
  keys().NoteGPlay();
  keys().NoteEPlay();
  EXPECT_EQ(NewVoices(g, "G") + NewVoices(e, "E"), 0u) << "every key waits for the first lighting";
  Step();
  EXPECT_EQ(Lit(), std::vector<std::string>{"noteE"});
  EXPECT_EQ(songs().SongPlayptr, 1);
  EXPECT_FALSE(songs().stepthru);
}

TEST_F(SongPlayTest, ARepeatedNoteIsLitAgainForEachStep) {
  Choose("ButtonJingleBells");
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(Lit(), std::vector<std::string>{"noteE"}) << "E number " << i + 1;
    // The same key stays lit through seven notes, so only SongPlayptr shows that a step was taken.
    EXPECT_EQ(songs().SongPlayptr, i + 1);
    Step(3);
    EXPECT_EQ(songs().SongPlayptr, i + 1) << "waits for the release, however long";
    Click("noteE");
  }
  EXPECT_EQ(Lit(), std::vector<std::string>{"noteG"});
}

TEST_F(SongPlayTest, ChoosingTheSameTuneAgainStartsItOver) {
  Choose("ButtonHappyBirthday");
  Click("noteC1");
  Click("noteC1");
  Click("noteD");
  // Three notes played and the fourth lit. Choosing again resets this to 0, and the click's own
  // frame lights the first note, giving 1.
  ASSERT_EQ(songs().SongPlayptr, 4);
  Click("ButtonHappyBirthday");
  EXPECT_EQ(songs().SongPlayptr, 1);
  EXPECT_EQ(Lit(), std::vector<std::string>{"noteC1"});
}

TEST_F(SongPlayTest, AControlOutsideTheBookRestartsTheTuneUnderItsOldName) {
  Choose("ButtonOdeToJoy");
  Click("noteE");
  Click("noteE");
  const size_t clicks = Clicks();
  // A piano key stands in for a control that belongs to no tune. The press still clicks and
  // rewinds, but CurrentSong keeps its value.
  songs().SongsPress(Obj("noteC1"));
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Status(), "Playing Ode To Joy");
  EXPECT_EQ(S::CurrentSong, &S::odeToJoy);
  EXPECT_EQ(songs().SongPlayptr, 0);
  Step();
  EXPECT_EQ(Lit(), std::vector<std::string>{"noteE"});
  EXPECT_EQ(songs().SongPlayptr, 1);
}

TEST_F(SongPlayTest, PlayingWithNoTuneEverChosenLightsNothingAndHoldsEveryKey) {
  Click("songplayBtn");
  songs().SongsPress(Obj("randomplayBtn"));  // a control outside the book, before any tune
  ASSERT_EQ(songs().songPlayStatus, Status::playing);
  ASSERT_EQ(S::CurrentSong, nullptr);
  // Longer than the one-second wait at a tune's end, so an end started by mistake would show in
  // the status line.
  StepSeconds(1.5);
  EXPECT_TRUE(Lit().empty());
  EXPECT_EQ(songs().SongPlayptr, 0);
  EXPECT_TRUE(songs().stepthru);
  EXPECT_EQ(Status(), "Learn A Tune") << "no end of a tune that never began";
  for (const KeyCase& k : kKeyCases) Click(k.object);
  EXPECT_TRUE(Voices().empty());
  for (const KeyCase& k : kKeyCases) EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem);
}

TEST_F(SongPlayTest, AfterTheEndLearnATuneComesBackWithinASecondAndOneContinuationWaits) {
  Choose("ButtonLondonBridge");
  FinishTune();
  EXPECT_EQ(songs().ContinuationsWaiting(), 1u) << "the end starts in the frame of the last release";
  StepSeconds(1);
  ASSERT_EQ(Status(), "Learn A tune");
  for (int i = 0; i < 3; ++i) {
    // Overwritten so that finding the end's text again proves it was written anew and not merely
    // left standing.
    refs.topPanel->SetStatusText("something else");
    Step();
    EXPECT_LE(songs().ContinuationsWaiting(), 1u) << "at most one waits, so a finished tune can rest";
    StepSeconds(1);
    EXPECT_EQ(Status(), "Learn A tune") << "written again within a second while finished";
  }
  // The tune's last note, C, stays the expected one; its release changes nothing more.
  const auto d = VoiceIds("D"), c = VoiceIds("C");
  // D is wrong and stays silent, while C still sounds. Releasing C must not push SongPlayptr
  // beyond the tune's 24 notes.
  keys().NoteDPlay();
  keys().NoteC1Play();
  EXPECT_EQ(NewVoices(d, "D"), 0u);
  EXPECT_EQ(NewVoices(c, "C"), 1u);
  keys().NoteC1Release();
  Step();
  EXPECT_EQ(songs().SongPlayptr, 24);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(SongPlayTest, ATuneChosenRightAfterTheEndOfAnotherKeepsItsName) {
  Choose("ButtonLondonBridge");
  FinishTune();
  StepSeconds(0.5);  // half a second of end continuations still waiting
  Click("ButtonHappyBirthday");
  EXPECT_EQ(Status(), "Playing Happy Birthday");
  // The old tune's end was due half a second after the new choice; waiting 1.5 seconds passes that
  // moment and shows it wrote nothing.
  StepSeconds(1.5);
  EXPECT_EQ(Status(), "Playing Happy Birthday");
  EXPECT_EQ(Lit(), std::vector<std::string>{"noteC1"});
  FinishTune();
  StepSeconds(1);
  EXPECT_EQ(Status(), "Learn A tune") << "the new tune still ends as usual";
}

TEST_F(SongPlayTest, LeavingRightAfterTheEndKeepsTheModesText) {
  const std::pair<const char*, const char*> cases[] = {{"freestyleBtn", "Freestyle Piano"},
                                                       {"randomplayBtn", "Random Play"}};
  for (const auto& [button, text] : cases) {
    Choose("ButtonLondonBridge");
    FinishTune();
    StepSeconds(0.5);
    Click(button);
    // Runs past the moment the end's text was due, so a late continuation would overwrite the
    // mode's text.
    StepSeconds(1.5);
    EXPECT_EQ(Status(), text) << button;
    EXPECT_EQ(songs().songPlayStatus, Status::stopped) << button;
  }
}

TEST_F(SongPlayTest, OnlyTheEightNoteNamesLightAKey) {
  Choose("ButtonAlouette");
  const S::Song odd{"C", "c", "H", "", "C2"};
  // Puts in a sequence no button offers; the two fields below are then set by hand as a choice
  // sets them.
  S::CurrentSong = &odd;
  songs().SongPlayptr = 0;
  songs().stepthru = true;
  const std::vector<std::vector<std::string>> lit = {{"noteC1"}, {}, {}, {}, {"noteC2"}};
  for (size_t i = 0; i < odd.size(); ++i) {
    Step();
    EXPECT_EQ(Lit(), lit[i]) << "'" << odd[i] << "'";
    for (const KeyCase& k : kKeyCases) {
      // With no key expected, all must be plain, which also proves that the key lit for the
      // previous note has gone out.
      if (lit[i].empty() || lit[i][0] != k.object) {
        EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem);
      }
    }
    // Stands in for the release, since a name that lights no key cannot be played to move on.
    songs().stepthru = true;
  }
}

TEST_F(SongPlayTest, TheTuneLabelsTurnOpaqueWhenThePanelIsFirstShown) {
  auto label = [&](const char* control) { return Obj(control).GetComponentInSubtree<Platform::Text>(); };
  // The two labels start with different colours, and all are expected to end with Alouette's red,
  // green and blue at full alpha, so more than the alpha is set.
  label("ButtonAlouette")->color = {0.1f, 0.5f, 0.2f, 0.3f};
  label("ButtonYankeeDoodle")->color = {0.9f, 0.9f, 0.9f, 0.5f};
  Step();
  EXPECT_EQ(label("ButtonYankeeDoodle")->color.a, 0.5f) << "nothing while the panel is hidden";
  Click("songplayBtn");
  Step();  // shown by the tap; its start step opens the next frame
  for (const TuneRow& r : kTuneRows)
    EXPECT_EQ(label(r.control)->color, (Platform::Color{0.1f, 0.5f, 0.2f, 1.0f})) << r.control;
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
