// An audio source: a scene component that plays clips through the host's mixer.
// Its volume is 0..1 (a value below 0 or NaN is stored as 0, above 1 as 1); a change reaches the mix ramped across
// the next block. One-shots overlap one another and do not replace the assigned clip. Destroying the source's
// object stops everything it plays.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/clip.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform {

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;

  float volume() const { return volume_; }
  void SetVolume(float v);
  // Plays `clip` from its start, cutting what this source played before (one-shots aside). No clip: nothing plays.
  void Play();
  void Stop();
  bool playing() const;
  void PlayOnce(const std::shared_ptr<const AudioClip>& oneShot, float volumeScale = 1);
  size_t PlayingOnceCount() const;

  void OnDestroyed() override;

 private:
  Mixer* mixer() const;
  float volume_ = 1;
  Mixer::VoiceId voice_ = 0;
  std::vector<Mixer::VoiceId> oneShots_;
};

}  // namespace Quillmark::Platform
