// Note voices: one object per press, the newest voice of a note fades on release, and voices remove themselves.
#include "audio/play_notes.hpp"

#include "data/note_names.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

class VoicesTest : public TuneletTest {
 protected:
  Audio::PlayNotes& notes() { return *refs.playNotes; }
};

// With three voices, releases 1 and 2 take voices[2] and voices[1], so after 0.75 s of a 1.5 s
// fade both stand at 0.5 while voices[0] is still at full volume.
TEST_F(VoicesTest, EveryPressMakesANewVoiceAndEachReleaseFadesTheNewestNotYetFading) {
  for (int i = 0; i < 3; ++i) notes().PlayNote("C");
  auto voices = Voices("C");
  ASSERT_EQ(voices.size(), 3u);
  for (auto* v : voices) EXPECT_TRUE(v->audioSource->playing());
  notes().ReleaseNote("C", 1.5f);
  notes().ReleaseNote("C", 1.5f);  // a second release takes the next voice, not the one already fading
  StepSeconds(0.75);
  EXPECT_FLOAT_EQ(Volume(voices[0]), 1.0f);
  EXPECT_FLOAT_EQ(Volume(voices[1]), 0.5f);
  EXPECT_FLOAT_EQ(Volume(voices[2]), 0.5f);
  notes().ReleaseNote("C", 1.5f);
  notes().ReleaseNote("C", 0.1f);  // every voice fades already: nothing left to take
  // A quarter of voices[0]'s 1.5 s fade leaves 0.75. Had the 0.1 s release restarted any fade,
  // that voice would be silent by now.
  StepSeconds(0.375);
  EXPECT_NEAR(Volume(voices[0]), 0.75f, 1e-5);
}

TEST_F(VoicesTest, OnlyTheEightNoteNamesMakeVoices) {
  // Matching is exact: wrong case, a trailing space, an unlisted octave number and the empty
  // string are all refused before a voice object is made.
  for (const char* bad : {"c", "C1", "", "H", "C2 ", "c2"}) notes().PlayNote(bad);
  EXPECT_TRUE(Voices().empty());
  const char* kPianoPaths[kKeyCount] = {"Audio/Instruments/pianoc", "Audio/Instruments/pianod",
                                        "Audio/Instruments/pianoe", "Audio/Instruments/pianof",
                                        "Audio/Instruments/pianog", "Audio/Instruments/pianoa",
                                        "Audio/Instruments/pianob", "Audio/Instruments/pianoc2"};
  for (std::string_view note : kNoteNames) notes().PlayNote(note);
  const auto voices = Voices();
  ASSERT_EQ(voices.size(), 8u);
  for (int i = 0; i < kKeyCount; ++i) {
    EXPECT_EQ(voices[i]->GetObject().name(), kNoteNames[i]) << "container order is creation order";
    EXPECT_EQ(voices[i]->audioSource->clip->name, kPianoPaths[i]);
  }
}

TEST_F(VoicesTest, AReleaseOfANoteWithoutVoicesChangesNothing) {
  notes().PlayNote("C");
  notes().ReleaseNote("E", 1.5f);
  StepSeconds(0.5);
  ASSERT_EQ(Voices().size(), 1u);
  EXPECT_FLOAT_EQ(Volume(Voices()[0]), 1.0f);
}

TEST_F(VoicesTest, AFadeFallsInAStraightLineAndTheVoiceGoesTheFrameAfterItReachesZero) {
  notes().PlayNote("G");
  Audio::MusicNote* voice = Voices("G").at(0);
  // The ref turns false once the object is destroyed, so it can still be tested after the last
  // step, when the raw voice pointer must not be read.
  Platform::ObjectRef ref = voice->GetObject();
  notes().ReleaseNote("G", 1.5f);
  EXPECT_FLOAT_EQ(Volume(voice), 1.0f) << "the first step runs inside the release and changes nothing";
  StepSeconds(0.75);
  EXPECT_FLOAT_EQ(Volume(voice), 0.5f);
  // Stops one frame short of the full 1.5 s, which lets the next Step() pin the exact frame on
  // which the volume reaches zero.
  StepSeconds(0.75 - kFrame);
  EXPECT_GT(Volume(voice), 0.0f);
  Step();  // 1.5 s have passed
  EXPECT_FLOAT_EQ(Volume(voice), 0.0f);
  EXPECT_TRUE(ref);
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(VoicesTest, AVoiceAlreadySilentWhenReleasedStopsAtOnce) {
  notes().PlayNote("A");
  Audio::MusicNote* voice = Voices("A").at(0);
  Platform::ObjectRef ref = voice->GetObject();
  voice->audioSource->SetVolume(-3);  // stored as 0
  EXPECT_FLOAT_EQ(Volume(voice), 0.0f);
  notes().ReleaseNote("A", 1.5f);
  // No fade runs when there is nothing left to fade: playback ends inside the release call, and
  // the object follows on the next step.
  EXPECT_FALSE(voice->audioSource->playing());
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(VoicesTest, AZeroLengthFadeSilencesTheVoiceAtOnce) {
  notes().PlayNote("D");
  Audio::MusicNote* voice = Voices("D").at(0);
  Platform::ObjectRef ref = voice->GetObject();
  notes().ReleaseNote("D", 0.0f);
  EXPECT_FLOAT_EQ(Volume(voice), 0.0f);
  Step();
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(VoicesTest, ASecondFadeStartsFromTheVolumeAtThatMoment) {
  notes().PlayNote("E");
  Audio::MusicNote* voice = Voices("E").at(0);
  notes().ReleaseNote("E", 2.0f);
  StepSeconds(1.0);  // 0.5 left
  // Called on the voice itself, because PlayNotes::ReleaseNote passes over voices that are already
  // fading. The new fade goes from 0.5 to 0 in 0.5 s; the first one alone would still be at 0.25
  // then.
  voice->ReleaseNote(0.5f);
  Platform::ObjectRef ref = voice->GetObject();
  StepSeconds(0.5);
  EXPECT_FLOAT_EQ(Volume(voice), 0.0f) << "the shorter fade reaches zero first";
  Step();
  EXPECT_FALSE(ref);
}

TEST_F(VoicesTest, ASoundingVoiceKeepsItsClipWhenTheInstrumentChanges) {
  notes().PlayNote("C");
  // The clip is picked at the press, so the switch reaches the second voice and leaves the first
  // one's piano clip alone.
  refs.instrumentNotes->LoadXylophone();
  notes().PlayNote("C");
  EXPECT_EQ(Voices("C")[0]->audioSource->clip->name, "Audio/Instruments/pianoc");
  EXPECT_EQ(Voices("C")[1]->audioSource->clip->name, "Audio/Instruments/xyloc");
}

TEST_F(VoicesTest, AnEmptySlotMakesNoSoundAndLeavesNoVoiceAfterOneFrame) {
  // Slots follow the order of the note names, so index 2 is E.
  refs.instrumentNotes->musicnote[2] = nullptr;
  notes().PlayNote("E");
  ASSERT_EQ(Voices("E").size(), 1u);
  EXPECT_FALSE(Voices("E")[0]->audioSource->playing());
  EXPECT_EQ(host().mixer().PlayingCount(), 0);
  Step();
  EXPECT_TRUE(Voices("E").empty());
}

TEST_F(VoicesTest, AVoiceRemovesItselfWhenItsClipHasPlayed) {
  notes().PlayNote("B");
  // Read before stepping, since the voice and its audio source are gone afterwards. The two extra
  // frames leave time for the end to be noticed and the object removed.
  const double length = Voices("B").at(0)->audioSource->clip->Duration();
  StepSeconds(length + 2 * kFrame);
  EXPECT_TRUE(Voices().empty());
  EXPECT_EQ(host().mixer().PlayingCount(), 0);
}

TEST_F(VoicesTest, MissingReferencesEndThePressQuietly) {
  notes().notesContainer = {};
  // The press and the release must both return without a container. It stays cleared below, so the
  // second press lacks the prefab as well.
  notes().PlayNote("C");
  notes().ReleaseNote("C", 1.5f);
  notes().musicNotePrefab = nullptr;
  notes().PlayNote("C");
  Step();
  EXPECT_EQ(host().mixer().PlayingCount(), 0);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
