// The panel of sixteen instrument buttons. A tap plays the click, records the instrument, refills the sample bank,
// names the instrument on the status line and shows the tapped button as the selected one; the piano and the harp
// also ask for an interstitial.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet::Audio {
class AudioEffects;
class InstrumentNotes;
}  // namespace Quillmark::Tunelet::Audio

namespace Quillmark::Tunelet::UI {

class TopPanel;

class InstrumentsPanel : public Platform::Component {
 public:
  enum class InstrumentSelected {
    SteelDrum = 0,
    Flute = 1,
    ElectricGuitar = 2,
    Piano = 3,
    Saxohpone = 4,
    Organ = 5,
    Clarinet = 6,
    Trombone = 7,
    Bell = 8,
    Violin = 9,
    Harp = 10,
    Cello = 11,
    Banjo = 12,
    Recorder = 13,
    Guitar = 14,
    Xylophone = 15,
  };

  Platform::Ref<Audio::InstrumentNotes> instrumentNotes;
  Platform::Ref<TopPanel> topPanel;
  Platform::Ref<Audio::AudioEffects> audioEffects;
  InstrumentSelected instrumentSelected = InstrumentSelected::Piano;

  Platform::SpriteRef sp_steeldrum, sp_flute, sp_electricguitar, sp_piano, sp_saxophone, sp_organ, sp_guitar,
      sp_clarinet, sp_trombone, sp_bell, sp_violin, sp_harp, sp_cello, sp_banjo, sp_recorder, sp_xylophone;
  Platform::SpriteRef sp_steeldrumSel, sp_fluteSel, sp_electricguitarSel, sp_pianoSel, sp_saxophoneSel, sp_organSel,
      sp_guitarSel, sp_clarinetSel, sp_tromboneSel, sp_bellSel, sp_violinSel, sp_harpSel, sp_celloSel, sp_banjoSel,
      sp_recorderSel, sp_xylophoneSel;
  Platform::ObjectRef steeldrumBtn, fluteBtn, electricguitarBtn, pianoBtn, saxophoneBtn, organBtn, guitarBtn,
      clarinetBtn, tromboneBtn, bellBtn, violinBtn, harpBtn, celloBtn, banjoBtn, recorderBtn, xylophoneBtn;

  void OnSceneStart() override;
  void InstrumentClick(const Platform::ObjectRef& _go);
  void SetStatusTextAccordingToInstrument();
  void HiliteInstrumentAcocrdingToSelected();

  // Where the samples come after the first frame (the page): the button of the bank whose samples could not come
  // is drawn faded, not yet ready, until they do. `bankPrefix` names the bank as InstrumentNotes::kBanks does;
  // false when it names none of the sixteen.
  bool ShowReady(std::string_view bankPrefix, bool ready);
  static constexpr float kNotReadyAlpha = 0.35f;

  // The one table of the sixteen instruments, one row per button in the panel's order: the order a tap tests them,
  // the highlight treats them and the scene lays them out (the enum's values follow another order). The scene names
  // a button stem + "Btn" and its sprites "sp_" + stem and "sp_" + stem + "Sel", and shows the label under it.
  struct Row {
    InstrumentSelected instrument;
    const char* name;  // the enum value's name, as scripts and dumps write it
    const char* stem;
    const char* label;
    Platform::ObjectRef InstrumentsPanel::*button;
    Platform::SpriteRef InstrumentsPanel::*normal;
    Platform::SpriteRef InstrumentsPanel::*selected;
    void (Audio::InstrumentNotes::*load)();  // also names the bank, which holds the samples' prefix
    const char* statusText;
    bool interstitial;
    float releaseFade;  // seconds a released note takes to fade
  };
  static const Row kRows[16];

  // Sustained instruments fade faster, so a held organ chord does not smear into the next one.
  static constexpr float kSustainedFade = 1.0f, kFade = 1.5f;

  // The row of `instrument`, or nullptr for a value outside the enum.
  static const Row* RowOf(InstrumentSelected instrument);
};

const char* InstrumentName(InstrumentsPanel::InstrumentSelected instrument);

}  // namespace Quillmark::Tunelet::UI
