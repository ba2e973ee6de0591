/*
 * Fills the eight key slots with one instrument's clips, found by paths built from a table. A
 * public load passes its own address to Load, which looks up the prefix by it and remembers it, so
 * Reload can repeat the same bank later.
 */
#include "audio/instrument_notes.hpp"

#include <string>

#include "data/note_names.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet::Audio {

using N = InstrumentNotes;

const InstrumentNotes::Bank InstrumentNotes::kBanks[16] = {
    {&N::LoadSteelDrum, "drum"}, {&N::LoadFlute, "flute"},       {&N::LoadElectricGuitar, "eguitar"},
    {&N::LoadPiano, "piano"},    {&N::LoadSaxophone, "sax"},     {&N::LoadOrgan, "organ"},
    {&N::LoadGuitar, "guitar"},  {&N::LoadClarinet, "clarinet"}, {&N::LoadTrombone, "trombone"},
    {&N::LoadBell, "bells"},     {&N::LoadViolin, "violin"},     {&N::LoadHarp, "harp"},
    {&N::LoadCello, "cello"},    {&N::LoadBanjo, "banjo"},       {&N::LoadRecorder, "recorder"},
    {&N::LoadXylophone, "xylo"},
};

// A plain search by member address; the returned view points into a string literal and stays valid
// for the whole run.
std::string_view InstrumentNotes::PrefixOf(LoadOp load) {
  for (const Bank& bank : kBanks)
    if (bank.load == load) return bank.prefix;
  return {};
}

// Gives the bank its full size at once, so a key index is valid, though its slot is empty, before
// any load.
void InstrumentNotes::OnCreate() { musicnote.assign(kKeyCount, nullptr); }

void InstrumentNotes::Load(LoadOp load) {
  const std::string_view prefix = PrefixOf(load);
  current_ = load;
  // Drops this bank's hold on the old clips; a clip shared elsewhere lives on there.
  musicnote.assign(kKeyCount, nullptr);
  auto& store = GetHost().resources();
  for (int slot = 0; slot < kKeyCount; ++slot) {
    // For the piano, a path is "Audio/Instruments/", then "piano", then the suffix of that slot's
    // note.
    std::string path = kFolder;
    path += prefix;
    path += kNotes[slot].sampleSuffix;
    musicnote[slot] = store.LoadAudioClip(path);
  }
}

// Each load must name itself and have a row in kBanks; without the row its prefix is empty and the
// paths lose their instrument part.
void InstrumentNotes::LoadSteelDrum() { Load(&N::LoadSteelDrum); }
void InstrumentNotes::LoadFlute() { Load(&N::LoadFlute); }
void InstrumentNotes::LoadElectricGuitar() { Load(&N::LoadElectricGuitar); }
void InstrumentNotes::LoadPiano() { Load(&N::LoadPiano); }
void InstrumentNotes::LoadSaxophone() { Load(&N::LoadSaxophone); }
void InstrumentNotes::LoadOrgan() { Load(&N::LoadOrgan); }
void InstrumentNotes::LoadGuitar() { Load(&N::LoadGuitar); }
void InstrumentNotes::LoadClarinet() { Load(&N::LoadClarinet); }
void InstrumentNotes::LoadTrombone() { Load(&N::LoadTrombone); }
void InstrumentNotes::LoadBell() { Load(&N::LoadBell); }
void InstrumentNotes::LoadViolin() { Load(&N::LoadViolin); }
void InstrumentNotes::LoadHarp() { Load(&N::LoadHarp); }
void InstrumentNotes::LoadCello() { Load(&N::LoadCello); }
void InstrumentNotes::LoadBanjo() { Load(&N::LoadBanjo); }
void InstrumentNotes::LoadRecorder() { Load(&N::LoadRecorder); }
void InstrumentNotes::LoadXylophone() { Load(&N::LoadXylophone); }

}  // namespace Quillmark::Tunelet::Audio
