/*
 * Turns pointer events on the eight keys into notes. The named handlers pass a key's index to
 * Enter, Exit, Down and Up, which sort touch from mouse and end in Play or Release. Both ask
 * LetThrough, which while a tune plays passes only the expected key. held_ counts the presses on
 * each key, so several pointers can share one, and a release that is let through sets stepthru on
 * the song panel. FollowLitKey runs after the sprites change, since it tells the lit key by its
 * sprite.
 */
#include "ui/panel_notes.hpp"

#include "audio/play_notes.hpp"
#include "data/songs_data.hpp"
#include "platform/host.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet::UI {

using Platform::Image;

using PN = PanelNotes;

// A row's position is the key's index: the handlers below pass it as a plain number, and held_ and
// litPulsed_ are indexed by it. Moving a row therefore means changing its handlers too.
const PanelNotes::Key PanelNotes::kKeys[kKeyCount] = {
    {&kNotes[0], "C1", 'a', &PN::noteC1, &PN::spNoteC1, &PN::spNoteC1down, &PN::spNoteHiliteC1, &PN::NoteC1Enter,
     &PN::NoteC1Exit, &PN::NoteC1Down, &PN::NoteC1Up, &PN::NoteC1Play, &PN::NoteC1Release},
    {&kNotes[1], "D", 's', &PN::noteD, &PN::spNoteD, &PN::spNoteDdown, &PN::spNoteHiliteD, &PN::NoteDEnter,
     &PN::NoteDExit, &PN::NoteDDown, &PN::NoteDUp, &PN::NoteDPlay, &PN::NoteDRelease},
    {&kNotes[2], "E", 'd', &PN::noteE, &PN::spNoteE, &PN::spNoteEdown, &PN::spNoteHiliteE, &PN::NoteEEnter,
     &PN::NoteEExit, &PN::NoteEDown, &PN::NoteEUp, &PN::NoteEPlay, &PN::NoteERelease},
    {&kNotes[3], "F", 'f', &PN::noteF, &PN::spNoteF, &PN::spNoteFdown, &PN::spNoteHiliteF, &PN::NoteFEnter,
     &PN::NoteFExit, &PN::NoteFDown, &PN::NoteFUp, &PN::NoteFPlay, &PN::NoteFRelease},
    {&kNotes[4], "G", 'g', &PN::noteG, &PN::spNoteG, &PN::spNoteGdown, &PN::spNoteHiliteG, &PN::NoteGEnter,
     &PN::NoteGExit, &PN::NoteGDown, &PN::NoteGUp, &PN::NoteGPlay, &PN::NoteGRelease},
    {&kNotes[5], "A", 'h', &PN::noteA, &PN::spNoteA, &PN::spNoteAdown, &PN::spNoteHiliteA, &PN::NoteAEnter,
     &PN::NoteAExit, &PN::NoteADown, &PN::NoteAUp, &PN::NoteAPlay, &PN::NoteARelease},
    {&kNotes[6], "B", 'j', &PN::noteB, &PN::spNoteB, &PN::spNoteBdown, &PN::spNoteHiliteB, &PN::NoteBEnter,
     &PN::NoteBExit, &PN::NoteBDown, &PN::NoteBUp, &PN::NoteBPlay, &PN::NoteBRelease},
    {&kNotes[7], "C2", 'k', &PN::noteC2, &PN::spNoteC2, &PN::spNoteC2down, &PN::spNoteHiliteC2, &PN::NoteC2Enter,
     &PN::NoteC2Exit, &PN::NoteC2Down, &PN::NoteC2Up, &PN::NoteC2Play, &PN::NoteC2Release},
};

// Compares with the note's own name, the one PlayNote and the songs use, and gives nullptr when no
// key has it.
const PanelNotes::Key* PanelNotes::KeyFor(std::string_view note) {
  for (const Key& key : kKeys)
    if (key.note->name == note) return &key;
  return nullptr;
}

// Key 1.
void PanelNotes::NoteC1Enter() { Enter(0); }
void PanelNotes::NoteC1Exit() { Exit(0); }
void PanelNotes::NoteC1Down() { Down(0); }
void PanelNotes::NoteC1Up() { Up(0); }
void PanelNotes::NoteC1Play() { Play(0); }
void PanelNotes::NoteC1Release() { Release(0); }
// Key 2.
void PanelNotes::NoteDEnter() { Enter(1); }
void PanelNotes::NoteDExit() { Exit(1); }
void PanelNotes::NoteDDown() { Down(1); }
void PanelNotes::NoteDUp() { Up(1); }
void PanelNotes::NoteDPlay() { Play(1); }
void PanelNotes::NoteDRelease() { Release(1); }
// Key 3.
void PanelNotes::NoteEEnter() { Enter(2); }
void PanelNotes::NoteEExit() { Exit(2); }
void PanelNotes::NoteEDown() { Down(2); }
void PanelNotes::NoteEUp() { Up(2); }
void PanelNotes::NoteEPlay() { Play(2); }
void PanelNotes::NoteERelease() { Release(2); }
// Key 4.
void PanelNotes::NoteFEnter() { Enter(3); }
void PanelNotes::NoteFExit() { Exit(3); }
void PanelNotes::NoteFDown() { Down(3); }
void PanelNotes::NoteFUp() { Up(3); }
void PanelNotes::NoteFPlay() { Play(3); }
void PanelNotes::NoteFRelease() { Release(3); }
// Key 5.
void PanelNotes::NoteGEnter() { Enter(4); }
void PanelNotes::NoteGExit() { Exit(4); }
void PanelNotes::NoteGDown() { Down(4); }
void PanelNotes::NoteGUp() { Up(4); }
void PanelNotes::NoteGPlay() { Play(4); }
void PanelNotes::NoteGRelease() { Release(4); }
// Key 6.
void PanelNotes::NoteAEnter() { Enter(5); }
void PanelNotes::NoteAExit() { Exit(5); }
void PanelNotes::NoteADown() { Down(5); }
void PanelNotes::NoteAUp() { Up(5); }
void PanelNotes::NoteAPlay() { Play(5); }
void PanelNotes::NoteARelease() { Release(5); }
// Key 7.
void PanelNotes::NoteBEnter() { Enter(6); }
void PanelNotes::NoteBExit() { Exit(6); }
void PanelNotes::NoteBDown() { Down(6); }
void PanelNotes::NoteBUp() { Up(6); }
void PanelNotes::NoteBPlay() { Play(6); }
void PanelNotes::NoteBRelease() { Release(6); }
// Key 8.
void PanelNotes::NoteC2Enter() { Enter(7); }
void PanelNotes::NoteC2Exit() { Exit(7); }
void PanelNotes::NoteC2Down() { Down(7); }
void PanelNotes::NoteC2Up() { Up(7); }
void PanelNotes::NoteC2Play() { Play(7); }
void PanelNotes::NoteC2Release() { Release(7); }

// Goes through Release for each key, so voices, counts and sprites are all put back in the usual
// way.
void PanelNotes::ResetNotes() {
  for (int key = 0; key < kKeyCount; ++key) {
    while (held_[key] > 1) Release(key);
    // A key held three times is released twice by the loop and a last time here. A key that is not
    // held gets this release too: if the gate lets it through, it puts back the normal sprite and
    // sets stepthru.
    Release(key);
  }
}

bool PanelNotes::PointerActive() const {
  const auto& input = GetHost().input();
  return input.touchCount() > 0 || input.mouseButtonHeld();
}

// Lets a finger or a pressed mouse slide from key to key and play each one, while a mouse merely
// passing over stays silent.
void PanelNotes::Enter(int key) {
  if (PointerActive()) Play(key);
}

// With no pointer down there is nothing to let go here: a mouse button released over the key has
// already gone through Up.
void PanelNotes::Exit(int key) {
  if (PointerActive()) Release(key);
}

// A touch presses and releases through enter and exit; its down and up are ignored.
void PanelNotes::Down(int key) {
  // A mouse is usually over the key before its button goes down, so Enter let it pass and the note
  // starts here.
  if (GetHost().input().touchCount() == 0) Play(key);
}

void PanelNotes::Up(int key) {
  if (GetHost().input().touchCount() == 0) Release(key);
}

// Decides whether a key counts just now: all of them do while no tune is playing, only the
// expected one while one is, and none without a song panel.
bool PanelNotes::LetThrough(int key) const {
  const PanelSongs* songs = panelSongs.get();
  if (!songs) return false;
  if (songs->songPlayStatus != PanelSongs::SongPlayStatus::playing) return true;
  const Data::SongsData::Song* song = Data::SongsData::CurrentSong;
  // The expected note is the one lit last; before the first lighting there is none and every key waits.
  const int32_t lit = songs->SongPlayptr - 1;
  // SongPlayptr is one past the lit note: at 3 the song's note at index 2 is expected, and at 0
  // lit is -1 and no key passes. The sign is tested before the cast to size_t, which would turn -1
  // into a huge index.
  if (!song || lit < 0 || static_cast<size_t>(lit) >= song->size()) return false;
  return (*song)[static_cast<size_t>(lit)] == kKeys[key].note->name;
}

// Null when the key's object is gone or has no Image; Play and Release then stop before they touch
// the count or the voice.
Image* PanelNotes::KeyImage(int key) const {
  Platform::Object* o = (this->*kKeys[key].object).get();
  return o ? o->GetComponent<Image>() : nullptr;
}

Platform::Flourish* PanelNotes::KeyFlourish(int key) const {
  Platform::Object* o = (this->*kKeys[key].object).get();
  return o ? o->GetComponent<Platform::Flourish>() : nullptr;
}

// The motion is an extra: a key without a Flourish still plays its note.
void PanelNotes::PlayMotion(int key, Platform::Flourish::Motion motion) const {
  if (Platform::Flourish* f = KeyFlourish(key)) f->Play(motion);
}

// Starts the pulse on a key that has just been lit and stops it on the others. litPulsed_
// remembers that the pulse was started, so repeated calls while the key stays lit do not begin it
// again.
void PanelNotes::FollowLitKey() {
  const PanelSongs* songs = panelSongs.get();
  const bool playing = songs && songs->songPlayStatus == PanelSongs::SongPlayStatus::playing;
  for (int key = 0; key < kKeyCount; ++key) {
    Platform::Flourish* flourish = KeyFlourish(key);
    const Image* image = KeyImage(key);
    if (!flourish || !image) continue;
    // Pressing a lit key swaps in its down sprite, so it stops counting as lit and its flag is
    // cleared; when it is lit again it pulses anew.
    const bool lit = playing && image->sprite && image->sprite == this->*kKeys[key].hilite;
    if (!lit) {
      flourish->StopPulse();
      litPulsed_[key] = false;
    } else if (!litPulsed_[key]) {
      flourish->Play(Platform::Flourish::Motion::pulse, kLitKeyPulses);
      litPulsed_[key] = true;
    }
  }
}

void PanelNotes::Play(int key) {
  if (!LetThrough(key)) {
    // A wrong key in a tune says so without a sound; with no song panel at all nothing was asked of the child.
    const PanelSongs* songs = panelSongs.get();
    if (songs && songs->songPlayStatus == PanelSongs::SongPlayStatus::playing) {
      PlayMotion(key, Platform::Flourish::Motion::wobble);
      // The key that is wanted beats again.
      for (bool& pulsed : litPulsed_) pulsed = false;
      FollowLitKey();
    }
    return;
  }
  Image* image = KeyImage(key);
  if (!image) return;
  image->sprite = this->*kKeys[key].down;
  // Counted only after the gate and the picture have been checked, so a refused press leaves
  // nothing for Release to undo.
  ++held_[key];
  PlayNote(kKeys[key].note->name);
  PlayMotion(key, Platform::Flourish::Motion::bounce);
  FollowLitKey();
}

// The gate decides which presses sound and when the tune moves on; it never keeps a sounding key from letting go,
// or a tune chosen while its key is held would leave that voice ringing.
void PanelNotes::Release(int key) {
  // Asked once, before anything changes, and used twice: to decide whether there is anything to do
  // and, at the end, whether the tune may move on.
  const bool through = LetThrough(key);
  const bool sounding = held_[key] > 0;
  if (!through && !sounding) return;
  Image* image = KeyImage(key);
  if (!image) return;
  if (sounding) {
    // With two fingers on a key the first release takes the count from 2 to 1 and the down sprite
    // stays; the second takes it to 0 and brings back the normal one.
    --held_[key];
    ReleaseNote(kKeys[key].note->name);
  }
  // Another pointer still on the key keeps it looking pressed.
  if (held_[key] == 0) image->sprite = this->*kKeys[key].normal;
  FollowLitKey();
  // A key held from before the tune began gets this far if it is not the expected one: its voice
  // has been released, but the tune must not step.
  if (!through) return;
  if (PanelSongs* songs = panelSongs.get()) songs->stepthru = true;
}

void PanelNotes::PlayNote(std::string_view key) {
  if (Audio::PlayNotes* p = playNotes.get()) p->PlayNote(key);
}

// The fade is that of the instrument selected at the release, not at the press: a note begun on
// the organ (1.0 s) and let go after a change to the piano fades over 1.5 s. A selection without a
// row gets kFade as well.
void PanelNotes::ReleaseNote(std::string_view key) {
  const InstrumentsPanel* instruments = instrumentsPanel.get();
  if (!instruments) return;
  const InstrumentsPanel::Row* row = InstrumentsPanel::RowOf(instruments->instrumentSelected);
  const float fade = row ? row->releaseFade : InstrumentsPanel::kFade;
  if (Audio::PlayNotes* p = playNotes.get()) p->ReleaseNote(key, fade);
}

}  // namespace Quillmark::Tunelet::UI
