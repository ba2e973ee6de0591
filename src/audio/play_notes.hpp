// Note voices. PlayNotes makes one voice object per key press under the voices container and finds the voice to
// fade on release; MusicNote plays its clip, fades it on release and removes its voice when the sound is over.
// A voice's object name is its note name: the only record of which note it plays.
#pragma once

#include <memory>
#include <string_view>

#include "platform/audio/clip.hpp"
#include "platform/audio_source.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Audio {

class MusicNote : public Platform::Component {
 public:
  Platform::Ref<Platform::AudioSource> audioSource;

  // Assigns the clip (possibly empty) and plays it from the start.
  void PlayNote(std::shared_ptr<const Platform::AudioClip> ac);
  // Fades the source to 0 over `fadeoutitme` seconds, then removes the voice. The first step runs in this call.
  void ReleaseNote(float fadeoutitme);
  // True from the first release on.
  bool fading() const { return fading_; }
  // Removal check: a source that is not playing ends the voice.
  void OnFrame() override;
  // A voice watches its source every frame until it removes itself.
  double NextFrameWanted() const override { return Platform::kDueNow; }

 private:
  Platform::Task VolumeFade(Platform::Ref<Platform::AudioSource> _AudioSource, float _EndVolume, float _FadeLength);

  bool fading_ = false;
};

class PlayNotes : public Platform::Component {
 public:
  Platform::ObjectRef notesContainer;
  Platform::TemplateRef musicNotePrefab;
  Platform::ObjectRef pnaelSongs;  // spelled so; read by nothing

  // Creates and starts one voice of `note`; a text that is not one of the eight note names creates nothing.
  void PlayNote(std::string_view note);
  // Fades the newest voice of `key` that is not fading yet; with none, does nothing. Each press's release so
  // finds its own voice, however many of that note sound.
  void ReleaseNote(std::string_view key, float fadeoutitme);
};

}  // namespace Quillmark::Tunelet::Audio
