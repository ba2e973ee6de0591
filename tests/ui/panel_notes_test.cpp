// The keyboard: pointer events press and release keys, the song-play gate, fade lengths and the reset.
#include "ui/panel_notes.hpp"

#include <algorithm>

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Status = UI::PanelSongs::SongPlayStatus;

// Each test of this suite runs once for every row of `kKeyCases`, on a fixture of its own, so no
// key's test sees voices or sprites left by another's.
class KeyboardKeys : public TuneletTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardKeys, AMouseClickPressesAndReleasesTheKeyFreely) {
  const KeyCase& k = GetParam();
  // Cleared first, so that finding it true further down proves the release set it.
  refs.panelSongs->stepthru = false;
  MouseDown(k.object);
  Step();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem + "down");
  ASSERT_EQ(Voices(k.note).size(), 1u);
  // With the count for this note above, a total of one shows that no other key sounded.
  EXPECT_EQ(Voices().size(), 1u);
  MouseUp(k.object);
  Step();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem);
  EXPECT_TRUE(refs.panelSongs->stepthru);
  Step();  // a fade's first step leaves the volume as it was
  EXPECT_LT(Volume(Voices(k.note).at(0)), 1.0f) << "the voice fades";
}

// The key's row, in its place in the key order, names its note, stem, computer key and field, and its six
// operations act on this key alone: a finger's enter and exit, and the direct press and release.
TEST_P(KeyboardKeys, ItsRowInTheKeyTableNamesItAndItsOperationsActOnIt) {
  const KeyCase& k = GetParam();
  // The names are compared as strings, not as pointers. The position found in `kKeyCases` then
  // indexes `kKeys`, so the two tables must keep the same order: a row moved in one of them fails
  // the name checks below.
  const auto* const place = std::find_if(std::begin(kKeyCases), std::end(kKeyCases),
                                         [&](const KeyCase& c) { return std::string(c.object) == k.object; });
  const UI::PanelNotes::Key& row = UI::PanelNotes::kKeys[place - std::begin(kKeyCases)];
  // The addresses are compared, so the lookup must return the row in the table and not a copy of
  // it.
  EXPECT_EQ(UI::PanelNotes::KeyFor(k.note), &row);
  EXPECT_EQ(row.note->name, k.note);
  EXPECT_EQ(row.stem, k.stem);
  EXPECT_EQ(row.computerKey, k.computerKey);
  UI::PanelNotes& keys = *refs.panelNotes;
  // The row holds pointers to members, which name a field or an operation of any keyboard;
  // `keys.*` applies them to the one in this scene.
  EXPECT_EQ((keys.*row.object).get(), &Obj(k.object));
  EXPECT_EQ((keys.*row.hilite)->name, std::string("spNoteHilite") + k.stem);

  // A registered touch changes which handlers act: down and up are ignored, and enter and exit
  // press and release. It is removed again before the direct operations are tried.
  host().input().AddTouch(1);
  (keys.*row.onDown)();
  EXPECT_TRUE(Voices().empty()) << "a finger presses through enter only";
  (keys.*row.onEnter)();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem + "down");
  (keys.*row.onUp)();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem + "down") << "nor lifts through up";
  (keys.*row.onExit)();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem);
  host().input().RemoveTouch(1);
  (keys.*row.play)();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem + "down");
  (keys.*row.release)();
  EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem);
  // One voice comes from the finger's enter and one from the direct play. The ignored down has
  // left none.
  ASSERT_EQ(Voices().size(), 2u);
  EXPECT_EQ(Voices(k.note).size(), 2u) << "every way in sounds this key's note";
}

// The object name becomes part of each test's name, so it must be unique among the rows and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EightKeys, KeyboardKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.object); });

// Calls the keyboard's operations directly in most tests and sets the song state by hand, so that
// the gate can be tried at any point of a tune without playing up to it.
class KeyboardTest : public TuneletTest {
 protected:
  UI::PanelNotes& keys() { return *refs.panelNotes; }
  // A tune being played whose most recently lit note is song[ptr - 1].
  void PlayTune(const Data::SongsData::Song& song, int ptr) {
    // The address of the song is kept, not a copy, so the song passed in must outlive the play.
    // `tune` is a member of the fixture and lives as long as the test.
    Data::SongsData::CurrentSong = &song;
    refs.panelSongs->songPlayStatus = Status::playing;
    // The position is one past the lit note. In C E G, 1 means C is lit, 2 means E, 3 means G, and
    // 0 means nothing has been lit yet.
    refs.panelSongs->SongPlayptr = ptr;
    refs.panelSongs->stepthru = false;
  }
  Data::SongsData::Song tune{"C", "E", "G"};
};

TEST_F(KeyboardTest, DuringATuneOnlyTheLitKeyActs) {
  PlayTune(tune, 1);  // "C" is lit
  // `PlayTune` sets the state but lights no key, so the hilite is put on by hand. It must survive
  // the wrong presses that follow.
  Obj("noteC1").GetComponent<Platform::Image>()->sprite = keys().spNoteHiliteC1;
  keys().NoteDPlay();
  keys().NoteDRelease();
  EXPECT_TRUE(Voices().empty());
  EXPECT_EQ(SpriteOf("noteD"), "spNoteD");
  EXPECT_FALSE(refs.panelSongs->stepthru) << "a held-back key changes nothing";
  EXPECT_EQ(SpriteOf("noteC1"), "spNoteHiliteC1") << "the lit key keeps its hilite while wrong keys are tried";
  keys().NoteC1Play();
  EXPECT_EQ(SpriteOf("noteC1"), "spNoteC1down");
  ASSERT_EQ(Voices("C").size(), 1u);
  keys().NoteC1Release();
  EXPECT_EQ(SpriteOf("noteC1"), "spNoteC1");
  EXPECT_TRUE(refs.panelSongs->stepthru);
  Step();
  EXPECT_LT(Volume(Voices("C").at(0)), 1.0f);
}

TEST_F(KeyboardTest, TheGateHoldsEveryKeyBackWithNothingLitOrNoSong) {
  struct GateCase {
    const Data::SongsData::Song* song;
    int ptr;
  };
  // Each case opens one gap: position 0 has a song but no note before it, and the null song has a
  // position but no notes to look in. Both must hold back presses and releases alike.
  for (const GateCase& c : {GateCase{&tune, 0}, GateCase{nullptr, 1}}) {
    PlayTune(tune, c.ptr);
    // Set after `PlayTune`, which has just pointed it at `tune`; for the second case this takes
    // the song away again.
    Data::SongsData::CurrentSong = c.song;
    keys().NoteC1Play();
    keys().NoteEPlay();
    keys().NoteGRelease();
    EXPECT_TRUE(Voices().empty());
    EXPECT_FALSE(refs.panelSongs->stepthru);
  }
}

TEST_F(KeyboardTest, AfterTheLastNoteTheTunesLastNoteStaysExpected) {
  // Position 3 is the length of C E G, and the note before it is still G. C is therefore held back
  // and G sounds.
  PlayTune(tune, 3);
  keys().NoteC1Play();
  keys().NoteGPlay();
  ASSERT_EQ(Voices().size(), 1u);
  EXPECT_EQ(Voices()[0]->GetObject().name(), "G");
}

// The advance hangs on the release of the expected key, not on a voice: the hilite goes and the
// tune may move on although nothing was ever sounding.
TEST_F(KeyboardTest, ReleasingTheLitKeyWithoutAPressAdvancesSilently) {
  PlayTune(tune, 2);  // "E" lit
  Obj("noteE").GetComponent<Platform::Image>()->sprite = keys().spNoteHiliteE;
  keys().NoteERelease();
  EXPECT_EQ(SpriteOf("noteE"), "spNoteE");
  EXPECT_TRUE(refs.panelSongs->stepthru);
  EXPECT_TRUE(Voices().empty());
}

TEST_F(KeyboardTest, WithAFingerDownOnlyEnterAndExitAct) {
  host().input().AddTouch(1);
  keys().NoteFDown();
  EXPECT_TRUE(Voices().empty());
  keys().NoteFEnter();
  EXPECT_EQ(Voices("F").size(), 1u);
  keys().NoteFUp();
  EXPECT_EQ(SpriteOf("noteF"), "spNoteFdown");
  keys().NoteFExit();
  EXPECT_EQ(SpriteOf("noteF"), "spNoteF");
  host().input().RemoveTouch(1);
  // With the touch gone, enter and exit would need a mouse button held down. The one voice counted
  // below is still F's, so A has started none.
  keys().NoteAEnter();
  keys().NoteAExit();
  EXPECT_EQ(Voices().size(), 1u) << "with no finger and no button, enter and exit do nothing";
}

TEST_F(KeyboardTest, TheFadeLengthFollowsTheInstrumentAtRelease) {
  using I = UI::InstrumentsPanel::InstrumentSelected;
  // Half a second after the release the volume is 1 - 0.5 / length: 0.5 for the instruments with a
  // one-second fade and about 0.667 for those with 1.5 seconds.
  const std::pair<I, float> cases[] = {{I::Violin, 1.0f}, {I::Organ, 1.0f},     {I::Cello, 1.0f},
                                       {I::Piano, 1.5f},  {I::SteelDrum, 1.5f}, {I::Xylophone, 1.5f}};
  for (auto [instrument, length] : cases) {
    // Every press is made as a piano, so the instrument at release is the one thing that differs
    // between the cases.
    refs.instrumentsPanel->instrumentSelected = I::Piano;
    keys().NoteC1Play();
    refs.instrumentsPanel->instrumentSelected = instrument;  // changed while the key is down
    keys().NoteC1Release();
    Audio::MusicNote* voice = Voices("C").back();
    StepSeconds(0.5);
    EXPECT_NEAR(Volume(voice), 1.0f - 0.5f / length, 1e-5) << static_cast<int>(instrument);
    // Waits a full fade length more, so that this voice has ended before the next case presses the
    // same key.
    StepSeconds(length);
  }
}

TEST_F(KeyboardTest, ResetReleasesAllEightKeys) {
  keys().NoteC1Play();
  keys().NoteGPlay();
  // B is lit but not pressed. The reset must take a hilite off as well as lift the two keys held
  // down.
  Obj("noteB").GetComponent<Platform::Image>()->sprite = keys().spNoteHiliteB;
  refs.panelSongs->stepthru = false;
  keys().ResetNotes();
  for (const KeyCase& k : kKeyCases) EXPECT_EQ(SpriteOf(k.object), std::string("spNote") + k.stem);
  EXPECT_TRUE(refs.panelSongs->stepthru);
  Step();
  for (auto* v : Voices()) EXPECT_LT(Volume(v), 1.0f);
}

// A tablet with a keyboard: a computer key plays and lets go of its key while a finger holds another, and the
// finger's key stays held through it.
TEST_F(KeyboardTest, AComputerKeyPlaysWhileAFingerHoldsAnotherKey) {
  Touch(1, "noteG");
  Step();
  Key("a");
  Step();
  EXPECT_EQ(SpriteOf("noteC1"), "spNoteC1down");
  EXPECT_EQ(Voices("C").size(), 1u);
  // The release of the computer key is built by hand and queued, and the next step handles it. The
  // finger on G has not moved and must not be affected.
  Platform::InputEvent up;
  up.kind = Platform::InputEvent::Kind::KeyUp;
  up.key = "a";
  host().QueueEvent(up);
  Step();
  EXPECT_EQ(SpriteOf("noteC1"), "spNoteC1");
  EXPECT_EQ(SpriteOf("noteG"), "spNoteGdown");
  Lift(1);
  Step();
  EXPECT_EQ(SpriteOf("noteG"), "spNoteG");
}

TEST_F(KeyboardTest, AFingerSlidingAlongTheKeysPlaysEachInTurn) {
  Touch(1, "noteC1");
  Step();
  // The same finger number on another key is a move: the key it leaves is released and the one it
  // enters is pressed.
  Touch(1, "noteD");
  Step();
  Touch(1, "noteE");
  Step();
  EXPECT_EQ(SpriteOf("noteC1"), "spNoteC1");
  EXPECT_EQ(SpriteOf("noteD"), "spNoteD");
  EXPECT_EQ(SpriteOf("noteE"), "spNoteEdown");
  Lift(1);
  Step();
  EXPECT_EQ(SpriteOf("noteE"), "spNoteE");
  // E was let go last and needs this further step, because the first step of a fade does not yet
  // lower the volume.
  Step();
  ASSERT_EQ(Voices().size(), 3u);
  for (auto* v : Voices()) EXPECT_LT(Volume(v), 1.0f);
}

TEST_F(KeyboardTest, AMouseDraggedAcrossKeysReleasesTheOneItLeaves) {
  MouseDown("noteA");
  MouseMove("noteB");
  MouseUp("noteB");
  Step();
  EXPECT_EQ(SpriteOf("noteA"), "spNoteA");
  EXPECT_EQ(SpriteOf("noteB"), "spNoteB");
  EXPECT_EQ(Voices().size(), 2u);
  // The button is up by now, so entering another key adds no third voice.
  MouseMove("noteC2");
  Step();
  EXPECT_EQ(Voices().size(), 2u) << "a mouse moving without its button does nothing";
}

// Two pointers on one key: two voices; each lift fades its own, and the key looks pressed until the last lifts.
TEST_F(KeyboardTest, EachPointerOnOneKeyHoldsAndReleasesItsOwnVoice) {
  enum Pointer { kFinger1, kFinger2, kMouse };
  struct TwoOnOneKey {
    const char* name;
    Pointer first, second;  // in the order they come onto the key
    Pointer firstUp;
  };
  const TwoOnOneKey cases[] = {{"two fingers, first lifts first", kFinger1, kFinger2, kFinger1},
                               {"two fingers, second lifts first", kFinger1, kFinger2, kFinger2},
                               {"mouse then finger, finger lifts first", kMouse, kFinger1, kFinger1},
                               {"mouse then finger, button goes up first", kMouse, kFinger1, kMouse}};
  for (const TwoOnOneKey& c : cases) {
    SCOPED_TRACE(c.name);
    // These two turn a pointer into its event: the mouse by its button, a finger by its touch
    // number, 1 or 2. The same number must be lifted that was put down.
    const auto on = [&](Pointer p) { p == kMouse ? MouseDown("noteG") : Touch(p == kFinger1 ? 1 : 2, "noteG"); };
    const auto off = [&](Pointer p) { p == kMouse ? MouseUp("noteG") : Lift(p == kFinger1 ? 1 : 2); };
    on(c.first);
    Step();
    on(c.second);
    Step();
    // Both voices are noted while both pointers are down, so that their volumes can be followed
    // through the two lifts.
    const auto voices = Voices("G");
    ASSERT_EQ(voices.size(), 2u) << "one voice per press";
    off(c.firstUp);
    Step(2);
    EXPECT_EQ(SpriteOf("noteG"), "spNoteGdown") << "the other pointer still holds it";
    // Exactly one voice may fade after the first lift: none would mean the lift was lost, two that
    // it took the other pointer's voice with it.
    EXPECT_EQ(std::count_if(voices.begin(), voices.end(), [](auto* v) { return Volume(v) < 1.0f; }), 1);
    off(c.firstUp == c.first ? c.second : c.first);
    Step(2);
    EXPECT_EQ(SpriteOf("noteG"), "spNoteG");
    for (auto* v : voices) EXPECT_LT(Volume(v), 1.0f) << "no voice rings on after both lifts";
    // Longer than the longest fade, 1.5 seconds, so both voices are gone and the next case starts
    // from silence. The pointers noted above are not used after this.
    StepSeconds(1.6);
    EXPECT_TRUE(Voices().empty());
  }
}

// A key already sounding lets go whatever the tune expects: the gate holds back presses and the tune's advance,
// not the fade of a voice it let start.
TEST_F(KeyboardTest, ASoundingKeyAlwaysLetsGoButOnlyTheLitKeyAdvancesTheTune) {
  struct HeldThroughATune {
    const char* name;
    int ptr;  // of `tune`, C E G: 0 just chosen, 2 E lit, 3 finished with G expected
  };
  for (const HeldThroughATune& c : {HeldThroughATune{"chosen, nothing lit yet", 0},
                                    HeldThroughATune{"another key lit", 2}, HeldThroughATune{"tune finished", 3}}) {
    SCOPED_TRACE(c.name);
    // The key is pressed before `PlayTune`, while the gate is still open. C is the expected note
    // in none of the cases, so its release comes at a moment when a new press of it would be held
    // back.
    keys().NoteC1Play();
    Audio::MusicNote* voice = Voices("C").back();
    PlayTune(tune, c.ptr);
    keys().NoteC1Release();
    EXPECT_EQ(SpriteOf("noteC1"), "spNoteC1");
    EXPECT_FALSE(refs.panelSongs->stepthru) << "a key the gate holds back does not move the tune on";
    EXPECT_EQ(refs.panelSongs->SongPlayptr, c.ptr);
    keys().NoteC1Release();  // a second release, with nothing held, is held back as before
    EXPECT_FALSE(refs.panelSongs->stepthru);
    Step();
    EXPECT_LT(Volume(voice), 1.0f) << "its voice fades";
    // Stopping the tune opens the gate again, which the next case needs for its own press of C,
    // and the wait lets this voice run out.
    refs.panelSongs->songPlayStatus = Status::stopped;
    StepSeconds(1.6);
  }
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
