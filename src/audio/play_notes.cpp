/*
 * Starts, fades and removes the sound of a pressed note. A press builds a voice from the prefab,
 * names it after the note and hands it the clip the instrument bank holds for that key. A release
 * searches the voices by that name and lets the chosen one fade itself out over the following
 * frames.
 */
#include "audio/play_notes.hpp"

#include "audio/instrument_notes.hpp"
#include "data/note_names.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet::Audio {

using Platform::AudioSource;
using Platform::Object;
using Platform::Ref;

void MusicNote::PlayNote(std::shared_ptr<const Platform::AudioClip> ac) {
  AudioSource* source = audioSource.get();
  if (!source) return;
  source->clip = std::move(ac);
  source->Play();
}

void MusicNote::ReleaseNote(float fadeoutitme) {
  // Set before the fade starts, so a further release of the same note passes this voice over.
  fading_ = true;
  StartContinuation(VolumeFade(audioSource, 0.0f, fadeoutitme));
}

Platform::Task MusicNote::VolumeFade(Ref<AudioSource> _AudioSource, float _EndVolume, float _FadeLength) {
  const Platform::Clock& clock = GetHost().clock();
  AudioSource* source = _AudioSource.get();
  if (!source) co_return;
  const float _StartVolume = source->volume();
  const double _StartTime = clock.time;
  for (;;) {
    // The source may have gone while the fade waited for a frame, so it is looked up again.
    source = _AudioSource.get();
    if (!source) co_return;
    // Tested before the new volume is set, so a fade that reaches 0 stops and destroys its voice
    // one frame later.
    if (!(source->volume() > 0)) {
      source->Stop();
      GetScene().Destroy(&GetObject());
      co_return;
    }
    // From volume 0.8 with a 0.5 s fade, 0.25 s gives 0.8 - 0.8 * 0.5 = 0.4.
    const auto elapsed = static_cast<float>(clock.time - _StartTime);
    // Not clamped here: past the fade's length the value goes below 0, which the source stores as 0.
    source->SetVolume(_StartVolume + (_EndVolume - _StartVolume) * (elapsed / _FadeLength));
    co_await Platform::NextFrame{};
  }
}

void MusicNote::OnFrame() {
  AudioSource* source = audioSource.get();
  if (!source) return;
  if (!source->playing()) GetScene().Destroy(&GetObject());
}

void PlayNotes::PlayNote(std::string_view note) {
  const int key = KeyIndex(note);
  if (key < 0) return;
  Object* container = notesContainer.get();
  if (!musicNotePrefab || !container) return;
  Object& voice = musicNotePrefab->CreateFrom(GetScene(), container);
  voice.SetName(std::string(kNoteNames[key]));
  MusicNote* music = voice.GetComponent<MusicNote>();
  if (!music) return;
  InstrumentNotes* bank = GetObject().GetComponent<InstrumentNotes>();
  if (!bank) return;
  // Read now: a later instrument change leaves this voice's clip alone.
  std::shared_ptr<const Platform::AudioClip> clip =
      static_cast<size_t>(key) < bank->musicnote.size() ? bank->musicnote[key] : nullptr;
  music->PlayNote(std::move(clip));
}

void PlayNotes::ReleaseNote(std::string_view key, float fadeoutitme) {
  Object* container = notesContainer.get();
  if (!container) return;
  MusicNote* newest = nullptr;
  // A later match replaces an earlier one: with two C voices, the first release fades the second
  // child, the next release the first.
  for (size_t i = 0; i < container->ChildCount(); ++i) {
    Object* child = container->Child(i);
    if (child && child->name() == key)
      if (auto* m = child->GetComponent<MusicNote>(); m && !m->fading()) newest = m;
  }
  if (newest) newest->ReleaseNote(fadeoutitme);
}

}  // namespace Quillmark::Tunelet::Audio
