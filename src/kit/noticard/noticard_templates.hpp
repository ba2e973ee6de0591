// The three view templates of the pop-up dialogs, one per platform style, drawn with our own sprites under
// sprites/kit/. Each builds a dialog object: a dimming backdrop over the whole layout that takes every pointer,
// the style's card with title, message and three buttons, a canvas, and an animator whose "FadeIn" and "FadeOut"
// states fade the whole dialog in and out.
#pragma once

#include <vector>

#include "platform/handle.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Kit::Noticard {

// Registers the templates at their resource paths (TemplatePath in noticard.hpp).
void RegisterTemplates(Platform::ResourceStore& store);

// Spreads the shown buttons of a row evenly across it in reading order, with a separator between neighbours, so
// a sheet's buttons run edge to edge whatever their number. Arranges once, when the dialog starts: its buttons
// are chosen before then and never change.
class ButtonRow : public Platform::Component {
 public:
  std::vector<Platform::ObjectRef> buttons;     // reading order
  std::vector<Platform::ObjectRef> separators;  // the one after buttons[i] is separators[i]
  void Arrange();
  void OnSceneStart() override { Arrange(); }
};

}  // namespace Quillmark::Kit::Noticard
