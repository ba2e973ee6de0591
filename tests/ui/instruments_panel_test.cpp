// The instrument panel: start-up state and what a tap on each of the sixteen buttons does.
#include "ui/instruments_panel.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using I = UI::InstrumentsPanel::InstrumentSelected;

struct Row {
  const char* button;
  I instrument;
  const char* sprite;  // normal sprite; the selected one adds "Sel"
  const char* prefix;
  const char* status;
  bool interstitial;
};
constexpr Row kRows[16] = {
    {"steeldrumBtn", I::SteelDrum, "sp_steeldrum", "drum", "Freestyle Steel Drum", false},
    {"fluteBtn", I::Flute, "sp_flute", "flute", "Freestyle Flute", false},
    {"electricguitarBtn", I::ElectricGuitar, "sp_electricguitar", "eguitar", "Freestyle Electric Guitar", false},
    {"pianoBtn", I::Piano, "sp_piano", "piano", "Freestyle Piano", true},
    {"saxophoneBtn", I::Saxohpone, "sp_saxophone", "sax", "Freestyle Saxophone", false},
    {"organBtn", I::Organ, "sp_organ", "organ", "Freestyle Organ", false},
    {"guitarBtn", I::Guitar, "sp_guitar", "guitar", "Freestyle Guitar", false},
    {"clarinetBtn", I::Clarinet, "sp_clarinet", "clarinet", "Freestyle Clarinet", false},
    {"tromboneBtn", I::Trombone, "sp_trombone", "trombone", "Freestyle Trombone", false},
    {"bellBtn", I::Bell, "sp_bell", "bells", "Freestyle Bell", false},
    {"violinBtn", I::Violin, "sp_violin", "violin", "Freestyle Violin", false},
    {"harpBtn", I::Harp, "sp_harp", "harp", "Freestyle Harp", true},
    {"celloBtn", I::Cello, "sp_cello", "cello", "Freestyle Cello", false},
    {"banjoBtn", I::Banjo, "sp_banjo", "banjo", "Freestyle Banjo", false},
    {"recorderBtn", I::Recorder, "sp_recorder", "recorder", "Freestyle Reocrder", false},
    {"xylophoneBtn", I::Xylophone, "sp_xylophone", "xylo", "Freestyle Xylophone", false},
};

class InstrumentsTest : public TuneletTest {
 protected:
  // Exactly `selected` shows its selected sprite; every button shares one opaque colour set.
  void ExpectDrawnFor(const char* selected) {
    const Platform::ColorSet shared = Obj("steeldrumBtn").GetComponent<Platform::Button>()->colorSet();
    EXPECT_EQ(shared.normal.a, 1.0f);
    EXPECT_EQ(shared.highlighted.a, 1.0f);
    for (const Row& r : kRows) {
      const bool isSelected = std::string(r.button) == selected;
      EXPECT_EQ(SpriteOf(r.button), std::string(r.sprite) + (isSelected ? "Sel" : "")) << r.button;
      EXPECT_EQ(Obj(r.button).GetComponent<Platform::Button>()->colorSet(), shared) << r.button;
    }
  }
};

TEST_F(InstrumentsTest, StartsOnThePiano) {
  ExpectDrawnFor("pianoBtn");
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, I::Piano);
  EXPECT_EQ(refs.instrumentNotes->musicnote[0]->name, "Audio/Instruments/pianoc");
  EXPECT_EQ(Status(), "Freestyle Piano");
  EXPECT_TRUE(Calls("ads").empty()) << "no interstitial at start";
}

class InstrumentTaps : public InstrumentsTest, public ::testing::WithParamInterface<Row> {};

TEST_P(InstrumentTaps, SelectLoadNameAndDrawTheTappedInstrument) {
  const Row& r = GetParam();
  const size_t clicksBefore = Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount();
  Click(r.button);
  EXPECT_EQ(Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount(), clicksBefore + 1);
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, r.instrument);
  EXPECT_EQ(refs.instrumentNotes->musicnote[0]->name, std::string("Audio/Instruments/") + r.prefix + "c");
  EXPECT_EQ(refs.instrumentNotes->musicnote[7]->name, std::string("Audio/Instruments/") + r.prefix + "c2");
  EXPECT_EQ(Status(), r.status);
  ExpectDrawnFor(r.button);
  const std::vector<std::string> interstitial = {"IsInterstitialReady(true)", "ShowInterstitial()"};
  EXPECT_EQ(Calls("ads"), r.interstitial ? interstitial : std::vector<std::string>{});
  // The mode bar's return to Freestyle writes the same text again.
  refs.topPanel->SetStatusText("something else");
  refs.instrumentsPanel->SetStatusTextAccordingToInstrument();
  EXPECT_EQ(Status(), r.status);
}

INSTANTIATE_TEST_SUITE_P(SixteenButtons, InstrumentTaps, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(InstrumentsTest, TappingTheSelectedInstrumentAgainRepeatsTheWholeTap) {
  Click("harpBtn");
  Click("harpBtn");
  EXPECT_EQ(Calls("ads").size(), 4u) << "an interstitial request on every harp tap";
  EXPECT_EQ(Status(), "Freestyle Harp");
}

TEST_F(InstrumentsTest, AnUnknownControlOnlyClicksAndRedraws) {
  Click("violinBtn");
  Obj("violinBtn").GetComponent<Platform::Image>()->sprite = nullptr;
  refs.topPanel->SetStatusText("");
  refs.instrumentsPanel->InstrumentClick(Obj("noteC1"));
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, I::Violin);
  EXPECT_EQ(Status(), "Freestyle Violin");
  ExpectDrawnFor("violinBtn");
}

TEST_F(InstrumentsTest, ATapInAnotherModeNamesTheInstrumentAndKeepsTheMode) {
  refs.topPanel->gameMode = UI::TopPanel::GameMode::Random;
  refs.topPanel->SetStatusText("Random Play");
  Click("bellBtn");
  EXPECT_EQ(Status(), "Freestyle Bell");
  EXPECT_EQ(refs.topPanel->gameMode, UI::TopPanel::GameMode::Random);
}

TEST_F(InstrumentsTest, OnlyOneBankIsHeldAfterManyTaps) {
  for (const Row& r : kRows) Click(r.button);
  // Voices hold none; the eight xylophone clips and the two interface sounds are all that stay loaded.
  EXPECT_EQ(host().resources().LiveClipCount(), 8u + 2u);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
