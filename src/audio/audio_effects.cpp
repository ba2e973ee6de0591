#include "audio/audio_effects.hpp"

#include "platform/audio_source.hpp"

namespace Quillmark::Tunelet::Audio {

namespace {
void PlayOn(const Platform::Object& o, const std::shared_ptr<const Platform::AudioClip>& clip) {
  if (!clip) return;
  if (auto* source = o.GetComponent<Platform::AudioSource>()) source->PlayOnce(clip, 1.0f);
}
}  // namespace

void AudioEffects::PlayIconClick() { PlayOn(GetObject(), ac_click); }
void AudioEffects::PlaySwitchModelick() { PlayOn(GetObject(), ac_switchmode); }
void AudioEffects::PlayJingle() { PlayOn(GetObject(), ac_jingle); }

}  // namespace Quillmark::Tunelet::Audio
