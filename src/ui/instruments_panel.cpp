/*
 * Drives the instrument buttons from one table, kRows, whose member pointers lead from an
 * instrument to its button, sprites and bank loader. A tap finds its row, stores the instrument in
 * instrumentSelected and loads the bank; the highlight and the status line are then redrawn from
 * that field. The start of the scene runs the same highlight and loads the piano. ShowReady works
 * apart from the selection and only changes how opaque a button's picture is.
 */
#include "ui/instruments_panel.hpp"

#include "ads/ad_manager.hpp"
#include "audio/audio_effects.hpp"
#include "audio/instrument_notes.hpp"
#include "ui/top_panel.hpp"

namespace Quillmark::Tunelet::UI {

using I = InstrumentsPanel::InstrumentSelected;
using P = InstrumentsPanel;
using N = Audio::InstrumentNotes;

// The loops below reach a row's members with this->*row.button and the like, so they need no case
// per instrument. A row must name the button, sprites and loader of the same instrument, since
// nothing checks that they belong together.
const InstrumentsPanel::Row InstrumentsPanel::kRows[16] = {
    {I::SteelDrum, "SteelDrum", "steeldrum", "Steel Drum", &P::steeldrumBtn, &P::sp_steeldrum, &P::sp_steeldrumSel,
     &N::LoadSteelDrum, "Freestyle Steel Drum", false, P::kFade},
    {I::Flute, "Flute", "flute", "Flute", &P::fluteBtn, &P::sp_flute, &P::sp_fluteSel, &N::LoadFlute,
     "Freestyle Flute", false, P::kFade},
    {I::ElectricGuitar, "ElectricGuitar", "electricguitar", "E. Guitar", &P::electricguitarBtn,
     &P::sp_electricguitar, &P::sp_electricguitarSel, &N::LoadElectricGuitar, "Freestyle Electric Guitar", false,
     P::kFade},
    {I::Piano, "Piano", "piano", "Piano", &P::pianoBtn, &P::sp_piano, &P::sp_pianoSel, &N::LoadPiano,
     "Freestyle Piano", true, P::kFade},
    {I::Saxohpone, "Saxohpone", "saxophone", "Sax", &P::saxophoneBtn, &P::sp_saxophone, &P::sp_saxophoneSel,
     &N::LoadSaxophone, "Freestyle Saxophone", false, P::kFade},
    {I::Organ, "Organ", "organ", "Organ", &P::organBtn, &P::sp_organ, &P::sp_organSel, &N::LoadOrgan,
     "Freestyle Organ", false, P::kSustainedFade},
    {I::Guitar, "Guitar", "guitar", "Guitar", &P::guitarBtn, &P::sp_guitar, &P::sp_guitarSel, &N::LoadGuitar,
     "Freestyle Guitar", false, P::kFade},
    {I::Clarinet, "Clarinet", "clarinet", "Clarinet", &P::clarinetBtn, &P::sp_clarinet, &P::sp_clarinetSel,
     &N::LoadClarinet, "Freestyle Clarinet", false, P::kFade},
    {I::Trombone, "Trombone", "trombone", "Trombone", &P::tromboneBtn, &P::sp_trombone, &P::sp_tromboneSel,
     &N::LoadTrombone, "Freestyle Trombone", false, P::kFade},
    {I::Bell, "Bell", "bell", "Bell", &P::bellBtn, &P::sp_bell, &P::sp_bellSel, &N::LoadBell, "Freestyle Bell",
     false, P::kFade},
    {I::Violin, "Violin", "violin", "Violin", &P::violinBtn, &P::sp_violin, &P::sp_violinSel, &N::LoadViolin,
     "Freestyle Violin", false, P::kSustainedFade},
    {I::Harp, "Harp", "harp", "Harp", &P::harpBtn, &P::sp_harp, &P::sp_harpSel, &N::LoadHarp, "Freestyle Harp",
     true, P::kFade},
    {I::Cello, "Cello", "cello", "Cello", &P::celloBtn, &P::sp_cello, &P::sp_celloSel, &N::LoadCello,
     "Freestyle Cello", false, P::kSustainedFade},
    {I::Banjo, "Banjo", "banjo", "Banjo", &P::banjoBtn, &P::sp_banjo, &P::sp_banjoSel, &N::LoadBanjo,
     "Freestyle Banjo", false, P::kFade},
    {I::Recorder, "Recorder", "recorder", "Recorder", &P::recorderBtn, &P::sp_recorder, &P::sp_recorderSel,
     &N::LoadRecorder, "Freestyle Reocrder", false, P::kFade},
    {I::Xylophone, "Xylophone", "xylophone", "Xylophone", &P::xylophoneBtn, &P::sp_xylophone, &P::sp_xylophoneSel,
     &N::LoadXylophone, "Freestyle Xylophone", false, P::kFade},
};

// Searches by value because the enum's number is not the row's index: Guitar is 14 but stands at
// index 6, and kRows[14] is the Recorder.
const InstrumentsPanel::Row* InstrumentsPanel::RowOf(I instrument) {
  for (const Row& row : kRows)
    if (row.instrument == instrument) return &row;
  return nullptr;
}

// Gives "?" rather than a null pointer for a value without a row, so the result can be printed as
// it is.
const char* InstrumentName(I instrument) {
  const InstrumentsPanel::Row* row = InstrumentsPanel::RowOf(instrument);
  return row ? row->name : "?";
}

void InstrumentsPanel::OnSceneStart() {
  HiliteInstrumentAcocrdingToSelected();
  Audio::InstrumentNotes* bank = instrumentNotes.get();
  if (!bank) return;
  // Every start is on the piano, whatever was selected before.
  const Row* piano = RowOf(I::Piano);
  (bank->*piano->load)();
  if (TopPanel* top = topPanel.get()) top->SetStatusText(piano->statusText);
}

// Matches the tapped object to a row by its name, so the sixteen buttons need names that differ.
// An object that matches none still clicks, leaves the selection alone and has the highlight and
// status line redrawn from it. Without the audio effects the tap does nothing.
void InstrumentsPanel::InstrumentClick(const Platform::ObjectRef& _go) {
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlayIconClick();
  const Platform::Object* clicked = _go.get();
  if (clicked) {
    for (const Row& row : kRows) {
      const Platform::Object* button = (this->*row.button).get();
      if (!button || button->name() != clicked->name()) continue;
      if (row.interstitial) AdManager::ShowInterstertialAd();
      // Stored before the redraw after the loop, which reads the selection from this field and not
      // from the tapped object.
      instrumentSelected = row.instrument;
      Audio::InstrumentNotes* bank = instrumentNotes.get();
      if (!bank) return;
      (bank->*row.load)();
      TopPanel* top = topPanel.get();
      if (!top) return;
      top->SetStatusText(row.statusText);
    }
  }
  HiliteInstrumentAcocrdingToSelected();
  SetStatusTextAccordingToInstrument();
}

// Finds the row by its bank's prefix, and the result tells only whether there was such a row: it
// is true even when the button or its picture is missing and nothing could be faded.
bool InstrumentsPanel::ShowReady(std::string_view bankPrefix, bool ready) {
  for (const Row& row : kRows) {
    // The prefix is looked up from the loader, so the table needs no copy of it that could drift
    // from the bank's own.
    if (N::PrefixOf(row.load) != bankPrefix) continue;
    Platform::Object* button = (this->*row.button).get();
    if (auto* image = button ? button->GetComponent<Platform::Image>() : nullptr)
      image->color.a = ready ? 1.0f : kNotReadyAlpha;
    return true;
  }
  return false;
}

// Takes the text from instrumentSelected; a value without a row leaves the line as it was.
void InstrumentsPanel::SetStatusTextAccordingToInstrument() {
  TopPanel* top = topPanel.get();
  if (!top) return;
  if (const Row* row = RowOf(instrumentSelected)) top->SetStatusText(row->statusText);
}

// Works in three steps whose order matters: every button gets its normal sprite, then the shared
// colours, and only then does the selected one get its own sprite, which the first step would
// otherwise wipe out. Each button needs an Image and a Button, since the first one found without
// ends the method before anything is shown as selected.
void InstrumentsPanel::HiliteInstrumentAcocrdingToSelected() {
  for (const Row& row : kRows) {
    Platform::Object* button = (this->*row.button).get();
    auto* image = button ? button->GetComponent<Platform::Image>() : nullptr;
    if (!image) return;
    image->sprite = this->*row.normal;
  }
  // One colour set for all sixteen, taken once from the steel drum's, with opaque normal and highlighted colours.
  Platform::Object* first = steeldrumBtn.get();
  auto* firstButton = first ? first->GetComponent<Platform::Button>() : nullptr;
  if (!firstButton) return;
  // A copy, so the steel drum's button takes the opaque colours only when the loop reaches it like
  // the others.
  Platform::ColorSet colors = firstButton->colorSet();
  colors.normal.a = 1.0f;
  colors.highlighted.a = 1.0f;
  for (const Row& row : kRows) {
    Platform::Object* button = (this->*row.button).get();
    auto* b = button ? button->GetComponent<Platform::Button>() : nullptr;
    if (!b) return;
    b->SetColorSet(colors);
  }
  const Row* selected = RowOf(instrumentSelected);
  if (!selected) return;
  Platform::Object* button = (this->*selected->button).get();
  if (auto* image = button ? button->GetComponent<Platform::Image>() : nullptr)
    image->sprite = this->*selected->selected;
}

}  // namespace Quillmark::Tunelet::UI
