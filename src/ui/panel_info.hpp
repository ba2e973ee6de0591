// The information panel, for a grown-up: it slides in over the play surface from the mode bar's info button,
// shows the app's version in its title, opens the privacy panel and slides out again. While it is in, the
// advertising banner is hidden. Where it is lies with its animator (the "SlideIn" and "SlideOut" flags); the
// panel itself keeps no state.
#pragma once

#include "platform/animator.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

class PanelPrivacy;

namespace Quillmark::Tunelet::Audio {
class AudioEffects;
}  // namespace Quillmark::Tunelet::Audio

namespace Quillmark::Tunelet::UI {

class PanelInfo : public Platform::Component {
 public:
  static constexpr float kSlideInSpeed = 1.5f;
  static constexpr float kSlideOutSpeed = 1.0f;

  Platform::Ref<Platform::Text> textTitle;
  Platform::Ref<Platform::Animator> animator;
  Platform::Ref<PanelPrivacy> panelPrivacy;
  Platform::Ref<Audio::AudioEffects> audioEffects;

  // In, titled "Version " and the build's version, the banner hidden. Again while in repeats all of it.
  void SlideIn();
  // Out, and the banner asked for again (it shows only while ads are on).
  void SlideOut();
  // The exit button: a click, then out.
  void Exit();
  // The privacy button: the privacy panel or the policy page opens over this panel, which stays in.
  void ShowPrivacy();
};

}  // namespace Quillmark::Tunelet::UI
