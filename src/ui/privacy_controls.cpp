/*
 * Turns clicks on small controls into a flipped picture with a callback, or into an address handed
 * to the host's app service.
 */
#include "ui/privacy_controls.hpp"

#include "platform/host.hpp"

namespace {
void OpenUrl(const Quillmark::Platform::Component& from, const std::string& url) {
  if (Quillmark::Platform::AppServices* app = from.GetHost().app()) app->OpenURL(url);
}
}  // namespace

void ButtonToggle::Toggle() {
  isON = !isON;
  // The picture changes before the callback runs, so a listener already finds the new state on
  // show.
  SetToggleImage();
  if (onToggle) onToggle(isON);
}

void ButtonToggle::SetToggleImage() {
  if (auto* image = GetObject().GetComponent<Quillmark::Platform::Image>())
    image->sprite = isON ? imageOn : imageOff;
}

void PrivacyPolicyLink::FireLink() {
  if (httpLink.empty()) return;
  OpenUrl(*this, httpLink);
}

void URLClick::Click() {
  const auto* label = GetObject().GetComponent<Quillmark::Platform::Text>();
  if (!label) return;
  OpenUrl(*this, label->text);
}
