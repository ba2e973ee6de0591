/*
 * Turns a component's calls into mixer voices and keeps only their ids: one replaceable voice for
 * the assigned clip, 0 when there is none, and a list of overlapping one-shots.
 */
#include "platform/audio_source.hpp"

#include <algorithm>

#include "platform/host.hpp"

namespace Quillmark::Platform {

Mixer* AudioSource::mixer() const { return &GetHost().mixer(); }

void AudioSource::SetVolume(float v) {
  volume_ = v > 0 ? std::min(v, 1.0f) : 0.0f;  // below 0, and NaN, store as 0
  if (voice_) mixer()->SetVolume(voice_, volume_);
}

void AudioSource::Play() {
  Mixer* m = mixer();
  if (voice_) m->Stop(voice_);
  voice_ = clip ? m->Play(clip, volume_, loop) : 0;
}

void AudioSource::Stop() {
  if (voice_) mixer()->Stop(voice_);
  voice_ = 0;
}

// The id outlives a clip that ends by itself, so the mixer has the last word.
bool AudioSource::playing() const { return voice_ != 0 && mixer()->IsPlaying(voice_); }

void AudioSource::PlayOnce(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) return;
  Mixer* m = mixer();
  // Ended one-shots leave the list here, not as they end, so it stays short however many are
  // played.
  std::erase_if(oneShots_, [m](Mixer::VoiceId id) { return !m->IsPlaying(id); });
  // Fixed at the start, as SetVolume reaches only voice_; volume 0.5 at scale 3 gives 1.5, clamped
  // to 1.
  const float gain = std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
  if (Mixer::VoiceId id = m->Play(oneShot, gain, false)) oneShots_.push_back(id);
}

size_t AudioSource::PlayingOnceCount() const {
  Mixer* m = mixer();
  return static_cast<size_t>(
      std::count_if(oneShots_.begin(), oneShots_.end(), [m](Mixer::VoiceId id) { return m->IsPlaying(id); }));
}

void AudioSource::OnDestroyed() {
  Mixer* m = mixer();
  Stop();
  for (Mixer::VoiceId id : oneShots_) m->Stop(id);
  oneShots_.clear();
}

}  // namespace Quillmark::Platform
