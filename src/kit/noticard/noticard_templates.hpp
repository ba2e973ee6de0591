// The three view templates of the pop-up dialogs, one per platform style, drawn with our own sprites under
// sprites/kit/. Each builds a dialog object: a dimming backdrop over the whole window that takes every pointer,
// the style's card with title, message and three buttons in the middle of the play surface, a canvas, and an
// animator whose "FadeIn" and "FadeOut" states fade the whole dialog in and out.
#pragma once

#include <utility>
#include <vector>

#include "platform/handle.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Kit::Noticard {

// Registers the templates at their resource paths (TemplatePath in noticard.hpp).
void RegisterTemplates(Platform::ResourceStore& store);

// Keeps a dialog's card in the middle of the play surface and its backdrop over the whole window, whatever their
// shapes. The card keeps its own size where that leaves kMargin free on every side of its outline (its shadow
// included), and is shrunk whole where it would not, as on an upright screen: every box inside it and every
// text alike, so nothing is cut and every button stays on screen. Done as the dialog is made, and again when the
// surface or the window changes shape (a phone turned with the dialog up).
class CardFit : public Platform::Component {
 public:
  static constexpr float kMargin = 16;
  static constexpr float kSmallest = 0.1f;  // however small the room, the card stays something to read

  Platform::ObjectRef backdrop;  // a child of the dialog, not scaled: stretched to the window
  Platform::Vec2 outline;        // the card with its shadow, at its own size

  // The card's scale now: 1 at its own size.
  float scale() const { return scale_; }
  void Fit();

  void OnCreate() override;
  void OnFrame() override {
    if (Changed()) Fit();
  }
  double NextFrameWanted() const override { return Changed() ? Platform::kDueNow : Platform::kNeverDue; }

 private:
  bool Changed() const;
  // What the template built: each placed box and each text size at scale 1.
  std::vector<std::pair<Platform::ObjectRef, Platform::Placement>> boxes_;
  std::vector<std::pair<Platform::Ref<Platform::Text>, float>> texts_;
  Platform::Vec2 surface_{-1, -1};
  Platform::Rect window_;
  float scale_ = 1;
};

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
