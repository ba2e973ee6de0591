/*
 * Keeps the ads' switch and its picture in step: Flip changes the ad manager's flag, and Show then
 * picks the sprite from that same flag.
 */
#include "ui/ads_switch.hpp"

#include "ads/ad_manager.hpp"
#include "app/grown_up_gate.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

void AdsSwitch::Flip() {
  if (AdManager::showAds) {
    AdManager::SetShowAds(false);
    return Show();
  }
  AskGrownUp(
      GetHost(),
      [self = Ref<AdsSwitch>(this)] {
        if (AdManager::showAds) return;
        AdManager::SetShowAds(true);
        // The ads come back on even if the switch is gone by now; only the redraw needs it.
        if (AdsSwitch* s = self.get()) s->Show();
      },
      kOnMessage);
}

void AdsSwitch::Show() {
  if (Image* i = image.get()) i->sprite = AdManager::showAds ? spOn : spOff;
}

}  // namespace Quillmark::Tunelet
