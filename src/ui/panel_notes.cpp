#include "ui/panel_notes.hpp"

#include "audio/play_notes.hpp"
#include "data/note_names.hpp"
#include "data/songs_data.hpp"
#include "platform/host.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet::UI {

using Platform::Image;

const PanelNotes::KeyFields PanelNotes::kKeys[8] = {
    {&PanelNotes::noteC1, &PanelNotes::spNoteC1, &PanelNotes::spNoteC1down, &PanelNotes::spNoteHiliteC1},
    {&PanelNotes::noteD, &PanelNotes::spNoteD, &PanelNotes::spNoteDdown, &PanelNotes::spNoteHiliteD},
    {&PanelNotes::noteE, &PanelNotes::spNoteE, &PanelNotes::spNoteEdown, &PanelNotes::spNoteHiliteE},
    {&PanelNotes::noteF, &PanelNotes::spNoteF, &PanelNotes::spNoteFdown, &PanelNotes::spNoteHiliteF},
    {&PanelNotes::noteG, &PanelNotes::spNoteG, &PanelNotes::spNoteGdown, &PanelNotes::spNoteHiliteG},
    {&PanelNotes::noteA, &PanelNotes::spNoteA, &PanelNotes::spNoteAdown, &PanelNotes::spNoteHiliteA},
    {&PanelNotes::noteB, &PanelNotes::spNoteB, &PanelNotes::spNoteBdown, &PanelNotes::spNoteHiliteB},
    {&PanelNotes::noteC2, &PanelNotes::spNoteC2, &PanelNotes::spNoteC2down, &PanelNotes::spNoteHiliteC2},
};

// Key 1, note "C".
void PanelNotes::NoteC1Enter() { Enter(0); }
void PanelNotes::NoteC1Exit() { Exit(0); }
void PanelNotes::NoteC1Down() { Down(0); }
void PanelNotes::NoteC1Up() { Up(0); }
void PanelNotes::NoteC1Play() { Play(0); }
void PanelNotes::NoteC1Release() { Release(0); }
// Key 2, note "D".
void PanelNotes::NoteDEnter() { Enter(1); }
void PanelNotes::NoteDExit() { Exit(1); }
void PanelNotes::NoteDDown() { Down(1); }
void PanelNotes::NoteDUp() { Up(1); }
void PanelNotes::NoteDPlay() { Play(1); }
void PanelNotes::NoteDRelease() { Release(1); }
// Key 3, note "E".
void PanelNotes::NoteEEnter() { Enter(2); }
void PanelNotes::NoteEExit() { Exit(2); }
void PanelNotes::NoteEDown() { Down(2); }
void PanelNotes::NoteEUp() { Up(2); }
void PanelNotes::NoteEPlay() { Play(2); }
void PanelNotes::NoteERelease() { Release(2); }
// Key 4, note "F".
void PanelNotes::NoteFEnter() { Enter(3); }
void PanelNotes::NoteFExit() { Exit(3); }
void PanelNotes::NoteFDown() { Down(3); }
void PanelNotes::NoteFUp() { Up(3); }
void PanelNotes::NoteFPlay() { Play(3); }
void PanelNotes::NoteFRelease() { Release(3); }
// Key 5, note "G".
void PanelNotes::NoteGEnter() { Enter(4); }
void PanelNotes::NoteGExit() { Exit(4); }
void PanelNotes::NoteGDown() { Down(4); }
void PanelNotes::NoteGUp() { Up(4); }
void PanelNotes::NoteGPlay() { Play(4); }
void PanelNotes::NoteGRelease() { Release(4); }
// Key 6, note "A".
void PanelNotes::NoteAEnter() { Enter(5); }
void PanelNotes::NoteAExit() { Exit(5); }
void PanelNotes::NoteADown() { Down(5); }
void PanelNotes::NoteAUp() { Up(5); }
void PanelNotes::NoteAPlay() { Play(5); }
void PanelNotes::NoteARelease() { Release(5); }
// Key 7, note "B".
void PanelNotes::NoteBEnter() { Enter(6); }
void PanelNotes::NoteBExit() { Exit(6); }
void PanelNotes::NoteBDown() { Down(6); }
void PanelNotes::NoteBUp() { Up(6); }
void PanelNotes::NoteBPlay() { Play(6); }
void PanelNotes::NoteBRelease() { Release(6); }
// Key 8, note "C2".
void PanelNotes::NoteC2Enter() { Enter(7); }
void PanelNotes::NoteC2Exit() { Exit(7); }
void PanelNotes::NoteC2Down() { Down(7); }
void PanelNotes::NoteC2Up() { Up(7); }
void PanelNotes::NoteC2Play() { Play(7); }
void PanelNotes::NoteC2Release() { Release(7); }

void PanelNotes::ResetNotes() {
  NoteC1Release();
  NoteDRelease();
  NoteERelease();
  NoteFRelease();
  NoteGRelease();
  NoteARelease();
  NoteBRelease();
  NoteC2Release();
}

bool PanelNotes::PointerActive() const {
  const auto& input = GetHost().input();
  return input.touchCount() > 0 || input.mouseButtonHeld();
}

void PanelNotes::Enter(int key) {
  if (PointerActive()) Play(key);
}

void PanelNotes::Exit(int key) {
  if (PointerActive()) Release(key);
}

// A touch presses and releases through enter and exit; its down and up are ignored.
void PanelNotes::Down(int key) {
  if (GetHost().input().touchCount() == 0) Play(key);
}

void PanelNotes::Up(int key) {
  if (GetHost().input().touchCount() == 0) Release(key);
}

bool PanelNotes::LetThrough(int key) const {
  const PanelSongs* songs = panelSongs.get();
  if (!songs) return false;
  if (songs->songPlayStatus != PanelSongs::SongPlayStatus::playing) return true;
  const Data::SongsData::Song* song = Data::SongsData::CurrentSong;
  // The expected note is the one lit last; before the first lighting there is none and every key waits.
  const int32_t lit = songs->SongPlayptr - 1;
  if (!song || lit < 0 || static_cast<size_t>(lit) >= song->size()) return false;
  return (*song)[static_cast<size_t>(lit)] == kNoteNames[key];
}

Image* PanelNotes::KeyImage(int key) const {
  Platform::Object* o = (this->*kKeys[key].object).get();
  return o ? o->GetComponent<Image>() : nullptr;
}

void PanelNotes::Play(int key) {
  if (!LetThrough(key)) return;
  Image* image = KeyImage(key);
  if (!image) return;
  image->sprite = this->*kKeys[key].down;
  PlayNote(kNoteNames[key]);
}

void PanelNotes::Release(int key) {
  if (!LetThrough(key)) return;
  Image* image = KeyImage(key);
  if (!image) return;
  image->sprite = this->*kKeys[key].normal;
  ReleaseNote(kNoteNames[key]);
  if (PanelSongs* songs = panelSongs.get()) songs->stepthru = true;
}

void PanelNotes::PlayNote(std::string_view key) {
  if (Audio::PlayNotes* p = playNotes.get()) p->PlayNote(key);
}

void PanelNotes::ReleaseNote(std::string_view key) {
  const InstrumentsPanel* instruments = instrumentsPanel.get();
  if (!instruments) return;
  using I = InstrumentsPanel::InstrumentSelected;
  const I selected = instruments->instrumentSelected;
  // Sustained instruments fade faster, so a held organ chord does not smear into the next one.
  const float fade = (selected == I::Organ || selected == I::Violin || selected == I::Cello) ? 1.0f : 1.5f;
  if (Audio::PlayNotes* p = playNotes.get()) p->ReleaseNote(key, fade);
}

}  // namespace Quillmark::Tunelet::UI
