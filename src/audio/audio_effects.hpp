// The player of the two interface sounds. Both play as one-shots on the audio source of this component's object,
// found at each call, so rapid taps overlap.
#pragma once

#include <memory>

#include "platform/audio/clip.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Audio {

class AudioEffects : public Platform::Component {
 public:
  std::shared_ptr<const Platform::AudioClip> ac_click;
  std::shared_ptr<const Platform::AudioClip> ac_switchmode;

  void PlayIconClick();
  void PlaySwitchModelick();
};

}  // namespace Quillmark::Tunelet::Audio
