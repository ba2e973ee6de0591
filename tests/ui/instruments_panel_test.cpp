// The instrument panel: start-up state and what a tap on each of the sixteen buttons does.
#include "ui/instruments_panel.hpp"

#include <iterator>

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using I = UI::InstrumentsPanel::InstrumentSelected;

// One button's expected results, spelled out here rather than read from the panel, so a wrong
// entry in the panel's own table cannot agree with itself. The same rows drive the tap test, the
// drawing check and the layout check.
struct Row {
  // Scene object to click. It also becomes the test case's name suffix, so it must be unique and
  // hold only letters, digits or underscores, as GoogleTest requires.
  const char* button;
  I instrument;
  const char* name;    // as scripts write the value
  const char* sprite;  // normal sprite; the selected one adds "Sel"
  const char* label;
  // Stem of the clip paths: "drum" gives Audio/Instruments/drumc for the first note and drumc2 for
  // the eighth. ShowReady takes the same stem as its key.
  const char* prefix;
  const char* status;
  // Whether a tap asks for a full-screen ad; true for the piano and the harp only.
  bool interstitial;
  float fade;  // seconds a released note takes to fade
};
// In the panel's order, which is not the enum's.
constexpr Row kRows[16] = {
    {"steeldrumBtn", I::SteelDrum, "SteelDrum", "sp_steeldrum", "Steel Drum", "drum", "Freestyle Steel Drum", false,
     1.5f},
    {"fluteBtn", I::Flute, "Flute", "sp_flute", "Flute", "flute", "Freestyle Flute", false, 1.5f},
    {"electricguitarBtn", I::ElectricGuitar, "ElectricGuitar", "sp_electricguitar", "E. Guitar", "eguitar",
     "Freestyle Electric Guitar", false, 1.5f},
    {"pianoBtn", I::Piano, "Piano", "sp_piano", "Piano", "piano", "Freestyle Piano", true, 1.5f},
    {"saxophoneBtn", I::Saxohpone, "Saxohpone", "sp_saxophone", "Sax", "sax", "Freestyle Saxophone", false, 1.5f},
    {"organBtn", I::Organ, "Organ", "sp_organ", "Organ", "organ", "Freestyle Organ", false, 1.0f},
    {"guitarBtn", I::Guitar, "Guitar", "sp_guitar", "Guitar", "guitar", "Freestyle Guitar", false, 1.5f},
    {"clarinetBtn", I::Clarinet, "Clarinet", "sp_clarinet", "Clarinet", "clarinet", "Freestyle Clarinet", false,
     1.5f},
    {"tromboneBtn", I::Trombone, "Trombone", "sp_trombone", "Trombone", "trombone", "Freestyle Trombone", false,
     1.5f},
    {"bellBtn", I::Bell, "Bell", "sp_bell", "Bell", "bells", "Freestyle Bell", false, 1.5f},
    {"violinBtn", I::Violin, "Violin", "sp_violin", "Violin", "violin", "Freestyle Violin", false, 1.0f},
    {"harpBtn", I::Harp, "Harp", "sp_harp", "Harp", "harp", "Freestyle Harp", true, 1.5f},
    {"celloBtn", I::Cello, "Cello", "sp_cello", "Cello", "cello", "Freestyle Cello", false, 1.0f},
    {"banjoBtn", I::Banjo, "Banjo", "sp_banjo", "Banjo", "banjo", "Freestyle Banjo", false, 1.5f},
    {"recorderBtn", I::Recorder, "Recorder", "sp_recorder", "Recorder", "recorder", "Freestyle Reocrder", false,
     1.5f},
    {"xylophoneBtn", I::Xylophone, "Xylophone", "sp_xylophone", "Xylophone", "xylo", "Freestyle Xylophone", false,
     1.5f},
};

class InstrumentsTest : public TuneletTest {
 protected:
  // Exactly `selected` shows its selected sprite; every button shares one opaque colour set.
  void ExpectDrawnFor(const char* selected) {
    // The first button serves as the reference for the rest. This is the Button's tint set,
    // separate from the Image colour that carries the not-ready fade, so a faded button does not
    // disturb this check.
    const Platform::ColorSet shared = Obj("steeldrumBtn").GetComponent<Platform::Button>()->colorSet();
    EXPECT_EQ(shared.normal.a, 1.0f);
    EXPECT_EQ(shared.highlighted.a, 1.0f);
    for (const Row& r : kRows) {
      // Compared as std::string because two const char* would compare addresses, not text.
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
  // The piano's row expects an ad on a tap, so this shows that selecting it at start-up does not
  // go through the same request.
  EXPECT_TRUE(AdRequests().empty()) << "no interstitial at start";
}

class InstrumentTaps : public InstrumentsTest, public ::testing::WithParamInterface<Row> {};

TEST_P(InstrumentTaps, SelectLoadNameAndDrawTheTappedInstrument) {
  const Row& r = GetParam();
  EXPECT_STREQ(UI::InstrumentName(r.instrument), r.name);
  EXPECT_EQ(Obj(r.button).GetComponentInSubtree<Platform::Text>()->text, r.label);
  // Started while the piano is still selected, so its fade at the end shows whether the release
  // follows the new instrument or the old one.
  refs.panelNotes->NoteGPlay();  // a long piano note, held through the tap
  // Counted before the tap, so the check is for exactly one more sound, whatever was already
  // playing.
  const size_t clicksBefore = Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount();
  Click(r.button);
  EXPECT_EQ(Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount(), clicksBefore + 1);
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, r.instrument);
  EXPECT_EQ(refs.instrumentNotes->musicnote[0]->name, std::string("Audio/Instruments/") + r.prefix + "c");
  EXPECT_EQ(refs.instrumentNotes->musicnote[7]->name, std::string("Audio/Instruments/") + r.prefix + "c2");
  EXPECT_EQ(Status(), r.status);
  ExpectDrawnFor(r.button);
  // The order matters: readiness is asked first, and only then is the ad shown.
  const std::vector<std::string> interstitial = {"IsInterstitialReady(true)", "ShowInterstitial()"};
  EXPECT_EQ(AdRequests(), r.interstitial ? interstitial : std::vector<std::string>{});
  // The mode bar's return to Freestyle writes the same text again.
  refs.topPanel->SetStatusText("something else");
  refs.instrumentsPanel->SetStatusTextAccordingToInstrument();
  EXPECT_EQ(Status(), r.status);
  refs.panelNotes->NoteGRelease();
  StepSeconds(0.5);
  // The fade is linear: half a second after release a 1.5 s fade leaves 1 - 0.5 / 1.5, about
  // 0.667, while the organ's 1.0 s fade leaves 0.5. The note began on the piano, so 0.5 can only
  // come from the instrument selected at release.
  EXPECT_NEAR(Volume(Voices("G").at(0)), 1.0f - 0.5f / r.fade, 1e-5) << "the tapped instrument's fade";
}

INSTANTIATE_TEST_SUITE_P(SixteenButtons, InstrumentTaps, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(InstrumentsTest, TheButtonsAreLaidOutInThePanelsOrder) {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    EXPECT_EQ(UI::InstrumentsPanel::kRows[i].instrument, kRows[i].instrument) << i;
    const Platform::Rect at = Obj(kRows[i].button).WorldRect();
    // Buttons 0 and 8 start a row and have no left neighbour to compare with.
    if (i % 8 == 0) continue;
    const Platform::Rect before = Obj(kRows[i - 1].button).WorldRect();
    EXPECT_TRUE(at.y == before.y && at.x > before.x) << kRows[i].button << " right of " << kRows[i - 1].button;
  }
  // y grows downwards, so the ninth button, the trombone, must lie below the eighth, the clarinet.
  EXPECT_GT(Obj(kRows[8].button).WorldRect().y, Obj(kRows[7].button).WorldRect().y) << "two rows of eight";
}

TEST_F(InstrumentsTest, TappingTheSelectedInstrumentAgainRepeatsTheWholeTap) {
  Click("harpBtn");
  CloseAd();
  Click("harpBtn");
  // Two taps, each logging a readiness question and a show call, make four entries.
  EXPECT_EQ(AdRequests().size(), 4u) << "an interstitial request on every harp tap";
  EXPECT_EQ(Status(), "Freestyle Harp");
}

TEST_F(InstrumentsTest, AnUnknownControlOnlyClicksAndRedraws) {
  Click("violinBtn");
  // The sprite and the status text are blanked first; otherwise the checks below would pass even
  // if the handler redrew nothing.
  Obj("violinBtn").GetComponent<Platform::Image>()->sprite = nullptr;
  refs.topPanel->SetStatusText("");
  // The handler is called directly with a piano key, since a click on that key would not reach the
  // panel.
  refs.instrumentsPanel->InstrumentClick(Obj("noteC1"));
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, I::Violin);
  EXPECT_EQ(Status(), "Freestyle Violin");
  ExpectDrawnFor("violinBtn");
}

TEST_F(InstrumentsTest, ATapInAnotherModeNamesTheInstrumentAndKeepsTheMode) {
  // Only the mode field is set, so random play's own presses play no part in the result.
  refs.topPanel->gameMode = UI::TopPanel::GameMode::Random;
  refs.topPanel->SetStatusText("Random Play");
  Click("bellBtn");
  EXPECT_EQ(Status(), "Freestyle Bell");
  EXPECT_EQ(refs.topPanel->gameMode, UI::TopPanel::GameMode::Random);
}

// A bank that could not come fades its own button only, through the taps that redraw the panel, until it comes.
TEST_F(InstrumentsTest, ABankNotYetReadyFadesOnlyItsButtonUntilItComes) {
  // Reads the Image's own colour, where the fade is kept, not the Button's colour set.
  auto alpha = [&](const char* button) { return Obj(button).GetComponent<Platform::Image>()->color.a; };
  UI::InstrumentsPanel& panel = *refs.instrumentsPanel;
  EXPECT_FALSE(panel.ShowReady("lute", false)) << "no such bank";
  ASSERT_TRUE(panel.ShowReady("harp", false));
  // Selecting the harp and then leaving it redraws its button both ways; the fade has to survive
  // each redraw.
  Click("harpBtn");
  Click("pianoBtn");
  for (const Row& r : kRows)
    EXPECT_EQ(alpha(r.button), std::string(r.prefix) == "harp" ? UI::InstrumentsPanel::kNotReadyAlpha : 1.0f)
        << r.button;
  ASSERT_TRUE(panel.ShowReady("harp", true));
  // Checked without another tap: ShowReady itself must restore the button.
  EXPECT_EQ(alpha("harpBtn"), 1.0f);
}

TEST_F(InstrumentsTest, OnlyOneBankIsHeldAfterManyTaps) {
  // The xylophone is the last row, so its bank is the one left. If the sixteen banks of eight
  // clips piled up, the count would be 128 + 3 instead of 11.
  for (const Row& r : kRows) Click(r.button);
  // Voices hold none; the eight xylophone clips and the three interface sounds are all that stay loaded.
  EXPECT_EQ(host().resources().LiveClipCount(), 8u + 3u);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
