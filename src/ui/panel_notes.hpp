// The on-screen keyboard: eight keys, C to C2. Pointer events on a key press or release it; a press shows the
// pressed sprite and starts a voice, a release shows the normal sprite, fades the newest voice of that note and
// lets the song panel light the next note. While a tune is played only the lit key acts (the song-play gate).
// Several pointers can hold one key: the keyboard counts the presses that hold each key, so every release fades
// one voice and the key looks pressed until the last of them lets go.
// Each key's flourish shows a child what to do: the lit key pulses while it waits, a press that sounds bounces,
// and a press the song play refuses wobbles.
#pragma once

#include <string_view>

#include "data/note_names.hpp"
#include "platform/flourish.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet::Audio {
class InstrumentNotes;
class PlayNotes;
}  // namespace Quillmark::Tunelet::Audio

namespace Quillmark::Tunelet::UI {

class InstrumentsPanel;
class PanelSongs;

class PanelNotes : public Platform::Component {
 public:
  Platform::Ref<Audio::InstrumentNotes> instrumentNotes;  // read by nothing here
  Platform::Ref<InstrumentsPanel> instrumentsPanel;
  Platform::Ref<PanelSongs> panelSongs;
  Platform::ObjectRef audioEffects;  // read by nothing here

  Platform::ObjectRef noteC1, noteD, noteE, noteF, noteG, noteA, noteB, noteC2;
  Platform::SpriteRef spNoteC1, spNoteD, spNoteE, spNoteF, spNoteG, spNoteA, spNoteB, spNoteC2;
  Platform::SpriteRef spNoteC1down, spNoteDdown, spNoteEdown, spNoteFdown, spNoteGdown, spNoteAdown, spNoteBdown,
      spNoteC2down;
  Platform::SpriteRef spNoteHiliteC1, spNoteHiliteD, spNoteHiliteE, spNoteHiliteF, spNoteHiliteG, spNoteHiliteA,
      spNoteHiliteB, spNoteHiliteC2;

  Platform::Ref<Audio::PlayNotes> playNotes;

  // Enter/Exit: bound to the key's pointer-enter/-exit; act while a touch is on the screen or the mouse button is
  // held. Down/Up: bound to pointer-down/-up; act only while no touch is on the screen.
  void NoteC1Enter(), NoteC1Exit(), NoteC1Down(), NoteC1Up(), NoteC1Play(), NoteC1Release();
  void NoteDEnter(), NoteDExit(), NoteDDown(), NoteDUp(), NoteDPlay(), NoteDRelease();
  void NoteEEnter(), NoteEExit(), NoteEDown(), NoteEUp(), NoteEPlay(), NoteERelease();
  void NoteFEnter(), NoteFExit(), NoteFDown(), NoteFUp(), NoteFPlay(), NoteFRelease();
  void NoteGEnter(), NoteGExit(), NoteGDown(), NoteGUp(), NoteGPlay(), NoteGRelease();
  void NoteAEnter(), NoteAExit(), NoteADown(), NoteAUp(), NoteAPlay(), NoteARelease();
  void NoteBEnter(), NoteBExit(), NoteBDown(), NoteBUp(), NoteBPlay(), NoteBRelease();
  void NoteC2Enter(), NoteC2Exit(), NoteC2Down(), NoteC2Up(), NoteC2Play(), NoteC2Release();

  // Releases every key, in key order, as often as presses hold it (at least once).
  void ResetNotes();
  // Pulses the key lit for the tune being played, and no other: none once it is pressed, between notes, after
  // the tune or outside Learn A Tune. A key that goes on being lit goes on pulsing undisturbed, for
  // kLitKeyPulses beats; then it stays lit and still, so a tune left waiting lets the app rest, and a wrong key
  // starts the beats again to show the child where to go.
  void FollowLitKey();
  static constexpr int kLitKeyPulses = 6;

  // The one table of the eight keys, C to C2: what each key sounds, how the scene names it ("note" + stem; sprites
  // "spNote" + stem, "spNote" + stem + "down", "spNoteHilite" + stem), the computer key that plays it (the home row
  // by position), its fields and its operations.
  using KeyOp = void (PanelNotes::*)();
  struct Key {
    const Note* note;  // its row of kNotes
    std::string_view stem;
    char computerKey;
    Platform::ObjectRef PanelNotes::*object;
    Platform::SpriteRef PanelNotes::*normal;
    Platform::SpriteRef PanelNotes::*down;
    Platform::SpriteRef PanelNotes::*hilite;
    KeyOp onEnter, onExit, onDown, onUp, play, release;
  };
  static const Key kKeys[kKeyCount];

  // The key that sounds `note`, or nullptr when the text is none of the eight note names.
  static const Key* KeyFor(std::string_view note);

 private:
  void Enter(int key);
  void Exit(int key);
  void Down(int key);
  void Up(int key);
  void Play(int key);
  void Release(int key);
  bool LetThrough(int key) const;
  Platform::Image* KeyImage(int key) const;
  Platform::Flourish* KeyFlourish(int key) const;
  void PlayMotion(int key, Platform::Flourish::Motion motion) const;
  bool PointerActive() const;
  void PlayNote(std::string_view key);
  void ReleaseNote(std::string_view key);

  // Presses that sounded and have not been released yet, per key. A release with none left fades nothing: the
  // mouse's up and exit both release, and the second must not take a voice another pointer holds.
  int held_[kKeyCount] = {};
  bool litPulsed_[kKeyCount] = {};  // this lighting of the key has had its beats
};

}  // namespace Quillmark::Tunelet::UI
