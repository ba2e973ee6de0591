// The player of the interface sounds: the click, the mode switch and the jingle at the end of a tune. They play
// as one-shots on the audio source of this component's object, found at each call, so rapid taps overlap.
#pragma once

#include <memory>

#include "platform/audio/clip.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Audio {

class AudioEffects : public Platform::Component {
 public:
  std::shared_ptr<const Platform::AudioClip> ac_click;
  std::shared_ptr<const Platform::AudioClip> ac_switchmode;
  std::shared_ptr<const Platform::AudioClip> ac_jingle;  // none yet: the end of a tune is only seen

  void PlayIconClick();
  void PlaySwitchModelick();
  void PlayJingle();
};

}  // namespace Quillmark::Tunelet::Audio
