// The house ads' switch in the grown-ups' corner.
#pragma once

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet {

// Shows and flips the ad manager's master switch, kept in the settings. Switching the ads off is one tap;
// switching them back on first asks the grown-up's sum, since the child the switch keeps the ads from can reach
// the grown-ups' corner too.
class AdsSwitch : public Platform::Component {
 public:
  static constexpr const char* kOnMessage = "The right answer turns the ads back on.";
  Platform::Ref<Platform::Image> image;  // the switch's own picture, showing the ads as they are
  Platform::SpriteRef spOn, spOff;

  void OnSceneStart() override { Show(); }
  void Flip();
  void Show();
};

}  // namespace Quillmark::Tunelet
