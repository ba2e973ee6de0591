#include "audio/instrument_notes.hpp"

#include <string>

#include "data/note_names.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet::Audio {

void InstrumentNotes::OnCreate() { musicnote.assign(kKeyCount, nullptr); }

void InstrumentNotes::Load(std::string_view prefix) {
  musicnote.assign(kKeyCount, nullptr);
  auto& store = GetHost().resources();
  for (int slot = 0; slot < kKeyCount; ++slot) {
    std::string path = "Audio/Instruments/";
    path += prefix;
    path += kNotes[slot].sampleSuffix;
    musicnote[slot] = store.LoadAudioClip(path);
  }
}

void InstrumentNotes::LoadSteelDrum() { Load("drum"); }
void InstrumentNotes::LoadFlute() { Load("flute"); }
void InstrumentNotes::LoadElectricGuitar() { Load("eguitar"); }
void InstrumentNotes::LoadPiano() { Load("piano"); }
void InstrumentNotes::LoadSaxophone() { Load("sax"); }
void InstrumentNotes::LoadOrgan() { Load("organ"); }
void InstrumentNotes::LoadGuitar() { Load("guitar"); }
void InstrumentNotes::LoadClarinet() { Load("clarinet"); }
void InstrumentNotes::LoadTrombone() { Load("trombone"); }
void InstrumentNotes::LoadBell() { Load("bells"); }
void InstrumentNotes::LoadViolin() { Load("violin"); }
void InstrumentNotes::LoadHarp() { Load("harp"); }
void InstrumentNotes::LoadCello() { Load("cello"); }
void InstrumentNotes::LoadBanjo() { Load("banjo"); }
void InstrumentNotes::LoadRecorder() { Load("recorder"); }
void InstrumentNotes::LoadXylophone() { Load("xylo"); }

}  // namespace Quillmark::Tunelet::Audio
