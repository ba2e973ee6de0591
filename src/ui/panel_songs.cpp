#include "ui/panel_songs.hpp"

#include "ads/ad_manager.hpp"
#include "audio/audio_effects.hpp"
#include "platform/flourish.hpp"
#include "platform/ui.hpp"
#include "ui/celebration.hpp"
#include "ui/panel_notes.hpp"
#include "ui/top_panel.hpp"

namespace Quillmark::Tunelet::UI {

using S = Data::SongsData;

const char* SongPlayStatusName(PanelSongs::SongPlayStatus s) {
  return s == PanelSongs::SongPlayStatus::playing ? "playing" : "stopped";
}

void PanelSongs::OnSceneStart() {
  const auto label = [](const Platform::ObjectRef& ref) -> Platform::Text* {
    Platform::Object* button = ref.get();
    return button ? button->GetComponentInSubtree<Platform::Text>() : nullptr;
  };
  const Platform::Text* first = label(tuneButtons[0]);
  if (!first) return;
  const Platform::Color opaque{first->color.r, first->color.g, first->color.b, 1.0f};
  for (const Platform::ObjectRef& button : tuneButtons) {
    Platform::Text* text = label(button);
    if (!text) return;
    text->color = opaque;
  }
}

void PanelSongs::SongsPress(const Platform::ObjectRef& go) {
  Audio::AudioEffects* fx = audioEffects.get();
  if (!fx) return;
  fx->PlayIconClick();
  if (const Platform::Object* pressed = go.get()) {
    for (const S::Entry& row : S::kBook) {
      if (pressed->name() != row.control) continue;
      if (row.interstitial) AdManager::ShowInterstertialAd();
      TopPanel* top = topPanel.get();
      if (!top) return;
      top->SetStatusText(row.statusText);
      S::CurrentSong = row.song;
      MarkTune(pressed);
      break;
    }
  }
  // The end of the tune played before must not write over the one chosen now, nor invite a choice just made.
  StopContinuations();
  PulseTuneButtons(-1);
  celebrated_ = false;
  SongPlayptr = 0;
  songPlayStatus = SongPlayStatus::playing;
  stepthru = true;
}

void PanelSongs::ForgetChoice() {
  MarkTune(nullptr);
  PulseTuneButtons(-1);
}

void PanelSongs::MarkTune(const Platform::Object* chosen) {
  if (!spSongButton || !spSongButtonSel) return;
  for (const Platform::ObjectRef& ref : tuneButtons) {
    Platform::Object* button = ref.get();
    auto* image = button ? button->GetComponent<Platform::Image>() : nullptr;
    if (!image) return;
    image->sprite = button == chosen ? spSongButtonSel : spSongButton;
  }
}

void PanelSongs::PulseTuneButtons(double pulseAfter) {
  for (const Platform::ObjectRef& ref : tuneButtons) {
    Platform::Object* button = ref.get();
    auto* flourish = button ? button->GetComponent<Platform::Flourish>() : nullptr;
    if (!flourish) return;
    if (pulseAfter < 0)
      flourish->StopPulse();
    else
      flourish->Play(Platform::Flourish::Motion::pulse, 1, pulseAfter);
  }
}

// Once per tune played to its end: the jingle and the confetti at once, then, as the confetti settles, every
// tune button pulses once. Each part that is missing is left out; the others still happen.
void PanelSongs::Celebrate() {
  celebrated_ = true;
  if (Audio::AudioEffects* fx = audioEffects.get()) fx->PlayJingle();
  if (Celebration* c = celebration.get()) c->Play();
  PulseTuneButtons(Celebration::kSeconds);
}

void PanelSongs::OnFrame() {
  if (songPlayStatus != SongPlayStatus::playing || !stepthru) return;
  // Playing without a tune ever chosen (a button outside the book): nothing to light, and the keyboard holds
  // every key back.
  const S::Song* song = S::CurrentSong;
  if (!song) return;
  if (SongPlayptr > static_cast<int64_t>(song->size()) - 1) {
    // One end continuation waits at a time: each writes the same text, and a new one per frame would keep the
    // app from ever resting while a finished tune is shown.
    if (ContinuationsWaiting() == 0) StartContinuation(EndOfSong());
    if (!celebrated_) Celebrate();
    return;
  }
  stepthru = false;
  HiliteNoteForSongPlay((*song)[static_cast<size_t>(SongPlayptr)]);
  ++SongPlayptr;
}

double PanelSongs::NextFrameWanted() const {
  // A finished tune asks for nothing: its end continuation starts in the frame of the last release, and any
  // later frame starts another if none is waiting.
  if (songPlayStatus != SongPlayStatus::playing || !stepthru || !S::CurrentSong) return Platform::kNeverDue;
  return SongPlayptr < static_cast<int64_t>(S::CurrentSong->size()) ? Platform::kDueNow : Platform::kNeverDue;
}

void PanelSongs::HiliteNoteForSongPlay(std::string_view note) {
  PanelNotes* keys = panelNotes.get();
  if (!keys) return;
  const auto image = [keys](const PanelNotes::Key& key) -> Platform::Image* {
    Platform::Object* o = (keys->*key.object).get();
    return o ? o->GetComponent<Platform::Image>() : nullptr;
  };
  const auto light = [&] {
    for (const PanelNotes::Key& key : PanelNotes::kKeys) {
      Platform::Image* img = image(key);
      if (!img) return;
      img->sprite = keys->*key.normal;
    }
    if (note.empty()) return;
    const PanelNotes::Key* key = PanelNotes::KeyFor(note);
    if (!key) return;
    if (Platform::Image* img = image(*key)) img->sprite = keys->*key->hilite;
  };
  light();
  keys->FollowLitKey();
}

Platform::Task PanelSongs::EndOfSong() {
  co_await Platform::WaitSeconds{1.0};
  if (TopPanel* top = topPanel.get()) top->SetStatusText("Learn A tune");
}

}  // namespace Quillmark::Tunelet::UI
