// The player of the interface sounds: the click, the mode switch and the jingle at the end of a tune. They play
// as one-shots on the audio source of this component's object, found at each call, so rapid taps overlap.
#pragma once

#include <memory>

#include "platform/audio/clip.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform {
class ResourceStore;
}

namespace Quillmark::Tunelet::Audio {

class AudioEffects : public Platform::Component {
 public:
  std::shared_ptr<const Platform::AudioClip> ac_click;
  std::shared_ptr<const Platform::AudioClip> ac_switchmode;
  std::shared_ptr<const Platform::AudioClip> ac_jingle;  // none yet: the end of a tune is only seen

  // Where the interface sounds lie, as a resource path prefix.
  static constexpr const char* kFolder = "Audio/Effects/";
  // Takes the three from `store`; again once they have come where they come after the first frame (the page).
  void Load(Platform::ResourceStore& store);

  void PlayIconClick();
  void PlaySwitchModelick();
  void PlayJingle();
};

}  // namespace Quillmark::Tunelet::Audio
