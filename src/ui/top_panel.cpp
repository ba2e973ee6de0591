/*
 * Switches between the three game modes and, in Random, plays the keyboard by itself. A mode tap
 * runs through the sound, the mode and its icon, the status line, the song panel and the keys, and
 * ends early when a part it depends on is missing. OnFrame and NextFrameWanted both test gameMode
 * first, so leaving Random halts the timer without resetting it. Returning to Random therefore
 * goes on with the time that was left and first releases the key it pressed last.
 */
#include "ui/top_panel.hpp"

#include <algorithm>

#include "audio/audio_effects.hpp"
#include "data/note_names.hpp"
#include "platform/host.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_info.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet::UI {

namespace {
// False when the button or its image is missing: the caller stops there.
bool SetSprite(const Platform::ObjectRef& button, const Platform::SpriteRef& sprite) {
  Platform::Object* o = button.get();
  auto* image = o ? o->GetComponent<Platform::Image>() : nullptr;
  if (!image) return false;
  image->sprite = sprite;
  return true;
}
}  // namespace

const char* GameModeName(TopPanel::GameMode mode) {
  switch (mode) {
    case TopPanel::GameMode::Freestyle: return "Freestyle";
    case TopPanel::GameMode::SongPlay: return "SongPlay";
    case TopPanel::GameMode::Random: return "Random";
  }
  return "?";
}

void TopPanel::OnSceneStart() { SetGameModeIcon(); }

void TopPanel::SetStatusText(const std::string& txt) {
  if (Platform::Text* t = statusText.get()) t->text = txt;
}

void TopPanel::SetGameModeIcon() {
  // The chain stops at the first button without an image: the ones after it keep their sprites and
  // no mode is shown as selected.
  if (!SetSprite(freestyleBtn, spFreestyle) || !SetSprite(songplayBtn, spSongplay) ||
      !SetSprite(randomplayBtn, spRandom))
    return;
  switch (gameMode) {
    case GameMode::Random: SetSprite(randomplayBtn, spRandomSel); break;
    case GameMode::SongPlay: SetSprite(songplayBtn, spSongplaySel); break;
    case GameMode::Freestyle: SetSprite(freestyleBtn, spFreestyleSel); break;
  }
}

Platform::Object* TopPanel::StopSongPlay() {
  Platform::Object* songs = panelSongs.get();
  auto* panel = songs ? songs->GetComponent<PanelSongs>() : nullptr;
  if (!panel) return nullptr;
  // Only the status needs to change here: PanelSongs::OnFrame returns at once unless it is
  // playing, and SongsPress sets the song position back to 0 for the next tune.
  panel->songPlayStatus = PanelSongs::SongPlayStatus::stopped;
  panel->ForgetChoice();
  return songs;
}

void TopPanel::TapButtonFreestyle() {
  if (gameMode == GameMode::Freestyle) return;
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlaySwitchModelick();
  // Comes before the mode changes, so without a song panel the old mode and its icon stay.
  Platform::Object* songs = StopSongPlay();
  if (!songs) return;
  gameMode = GameMode::Freestyle;
  SetGameModeIcon();
  InstrumentsPanel* instruments = instrumentsPanel.get();
  if (!instruments) return;
  instruments->SetStatusTextAccordingToInstrument();
  songs->SetShown(false);
  if (PanelNotes* keys = panelNotes.get()) keys->ResetNotes();
}

void TopPanel::TapButtonSongPlay() {
  if (gameMode == GameMode::SongPlay) return;
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlaySwitchModelick();
  gameMode = GameMode::SongPlay;
  SetGameModeIcon();
  SetStatusText("Learn A Tune");
  Platform::Object* songs = panelSongs.get();
  if (!songs) return;
  songs->SetShown(true);
  if (PanelNotes* keys = panelNotes.get()) keys->ResetNotes();
}

void TopPanel::TapButtonRandom() {
  if (gameMode == GameMode::Random) return;
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlaySwitchModelick();
  Platform::Object* songs = StopSongPlay();
  if (!songs) return;
  gameMode = GameMode::Random;
  SetGameModeIcon();
  SetStatusText("Random Play");
  PanelNotes* keys = panelNotes.get();
  if (!keys) return;
  keys->ResetNotes();
  songs->SetShown(false);
}

void TopPanel::TapInfoPanel() {
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlayIconClick();
  Platform::Object* info = panelInfo.get();
  PanelInfo* panel = info ? info->GetComponent<PanelInfo>() : nullptr;
  if (!panel) return;
  panel->SlideIn();
}

double TopPanel::NextFrameWanted() const {
  if (gameMode != GameMode::Random) return Platform::kNeverDue;
  // The timer acts once it is below zero, so the frame after it reaches zero; a millisecond covers the rounding.
  constexpr double kPastZero = 0.001;
  // At a clock of 10 s with 0.4 s left this gives 10.401; a timer already below zero counts as
  // zero and gives 10.001.
  return GetHost().clock().time + std::max(0.0f, timeBetweenNotes) + kPastZero;
}

void TopPanel::OnFrame() {
  if (gameMode != GameMode::Random) return;
  Platform::Host& host = GetHost();
  // The timer starts at 0, so the first Random frame with any time elapsed takes it below zero and
  // presses a key.
  timeBetweenNotes -= static_cast<float>(host.clock().sinceLastFrame);
  if (timeBetweenNotes >= 0) return;
  PanelNotes* keys = panelNotes.get();
  if (!lastNotePlayed.empty()) {
    if (!keys) return;
    // Its release does not wait for the screen to be free: a finger resting elsewhere would leave the key down
    // and sounding. Only its presses, made the way a mouse makes them, wait.
    if (const PanelNotes::Key* last = PanelNotes::KeyFor(lastNotePlayed)) (keys->*last->release)();
  }
  // The new interval replaces the timer: what the frame overshot is not carried over.
  timeBetweenNotes = host.random().Range(0.125f, 1.0f);
  const PanelNotes::Key& key = PanelNotes::kKeys[host.random().Range(0, kKeyCount)];
  // Tested after the timer is renewed, so before the first press a missing keyboard is tried once
  // per interval, not once per frame.
  if (!keys) return;
  (keys->*key.onDown)();
  // Stored even when a touch on the screen kept the press from acting; the later release fades
  // nothing if no press holds the key.
  lastNotePlayed = key.note->name;
}

}  // namespace Quillmark::Tunelet::UI
