// Small controls for panels like the privacy one: a two-state picture button, a button that opens a set address
// and a text label that opens the address it shows. Every address goes through the host's link gate.
#pragma once

#include <functional>
#include <string>

#include "platform/scene.hpp"
#include "platform/ui.hpp"

// Shows its state on the image of its own object; each Toggle flips it and tells `onToggle` the new state.
class ButtonToggle : public Quillmark::Platform::Component {
 public:
  std::function<void(bool)> onToggle;
  bool isON = true;
  Quillmark::Platform::SpriteRef imageOn;
  Quillmark::Platform::SpriteRef imageOff;

  void OnSceneStart() override { SetToggleImage(); }
  void Toggle();
  void SetToggleImage();
};

class PrivacyPolicyLink : public Quillmark::Platform::Component {
 public:
  std::string httpLink;

  // Opens `httpLink`; an empty one opens nothing.
  void FireLink();
};

// Opens the text its own object's label shows.
class URLClick : public Quillmark::Platform::Component {
 public:
  void Click();
};
