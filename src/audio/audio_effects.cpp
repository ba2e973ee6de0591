/*
 * Holds three clips that Load fills and the play methods hand to one shared helper; before Load,
 * or without an audio source, a play call does nothing.
 */
#include "audio/audio_effects.hpp"

#include <string>

#include "platform/audio_source.hpp"
#include "platform/resources.hpp"

namespace Quillmark::Tunelet::Audio {

namespace {
void PlayOn(const Platform::Object& o, const std::shared_ptr<const Platform::AudioClip>& clip) {
  if (!clip) return;
  if (auto* source = o.GetComponent<Platform::AudioSource>()) source->PlayOnce(clip, 1.0f);
}
}  // namespace

void AudioEffects::Load(Platform::ResourceStore& store) {
  const std::string folder = kFolder;
  ac_click = store.LoadAudioClip(folder + "click");
  ac_switchmode = store.LoadAudioClip(folder + "switchmode");
  // The jingle may be absent, hence the optional load; a null clip stops in PlayOn.
  ac_jingle = store.LoadOptionalAudioClip(folder + "jingle");
}

void AudioEffects::PlayIconClick() { PlayOn(GetObject(), ac_click); }
void AudioEffects::PlaySwitchModelick() { PlayOn(GetObject(), ac_switchmode); }
void AudioEffects::PlayJingle() { PlayOn(GetObject(), ac_jingle); }

}  // namespace Quillmark::Tunelet::Audio
