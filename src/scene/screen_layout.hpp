// Where the one screen's parts go on a play surface of any shape. The surface's short side is 800 layout pixels
// (layout.hpp); the long side follows the window. Landscape and portrait are two breakpoints with their own
// arrangement, and inside each the parts are anchored: the keyboard takes the full width and the bottom of the
// screen, the mode bar the top, and the band between them holds the instruments (two rows of eight, or four of
// four upright) or, in Learn A Tune, the instruments as one compact strip above the tune buttons, so both stay in
// reach. Every rect is in its parent's coordinates; the sizes keep every touch target at least 7 mm on a 6.4-inch
// phone and 9 mm on a 10-inch tablet, banner strip taken.
#pragma once

#include <array>
#include <iterator>

#include "data/songs_data.hpp"
#include "platform/geometry.hpp"
#include "platform/scene.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_notes.hpp"

namespace Quillmark::Tunelet {

struct ScreenPlan {
  // As many as the tables hold: the instruments, the song book and the keyboard.
  static constexpr int kInstruments = static_cast<int>(std::size(UI::InstrumentsPanel::kRows));
  static constexpr int kTunes = static_cast<int>(std::size(Data::SongsData::kBook));
  static constexpr int kKeys = static_cast<int>(std::size(UI::PanelNotes::kKeys));
  static constexpr int kModeButtons = 4;
  // The instruments' names, in their cards' strips, are set at most this large, and smaller where the strip is
  // too low for it (Learn A Tune's compact strip).
  static constexpr float kInstrumentNameSize = 22;

  bool portrait = false;
  Platform::Rect topBar;
  std::array<Platform::Rect, kModeButtons> modeButtons;  // the three modes, then the grown-ups' button
  Platform::Rect status;
  float statusSize = 44;  // the status line's words, shrunk further where a long one needs it
  Platform::Rect instruments;
  std::array<Platform::Rect, kInstruments> instrumentButtons;
  // Where each name goes in its button (the button's coordinates): on its card's strip, as the card is drawn.
  std::array<Platform::Rect, kInstruments> instrumentNames;
  Platform::Rect songs;
  std::array<Platform::Rect, kTunes> tuneButtons;
  Platform::Rect keyboard;
  std::array<Platform::Rect, kKeys> keys;
};

// The arrangement for a surface of `surface` layout pixels; `learning`: Learn A Tune, the tune buttons on screen;
// `corner`: the width kept free at the mode bar's right end (for a badge there).
ScreenPlan PlanScreen(Platform::Vec2 surface, bool learning, float corner = 0);

// Puts the screen's parts where PlanScreen says, again whenever the surface changes shape or the song panel comes
// or goes. Set by the scene; a part it is not given stays where it is.
class ScreenLayout : public Platform::Component {
 public:
  Platform::ObjectRef topBar, status, instruments, songs, keyboard;
  // While shown, the status line ends before it: something in the mode bar's top-right corner.
  Platform::ObjectRef cornerBadge;
  std::array<Platform::ObjectRef, ScreenPlan::kModeButtons> modeButtons;
  std::array<Platform::ObjectRef, ScreenPlan::kInstruments> instrumentButtons;
  std::array<Platform::ObjectRef, ScreenPlan::kTunes> tuneButtons;
  std::array<Platform::ObjectRef, ScreenPlan::kKeys> keys;

  void OnCreate() override { Apply(); }
  void OnFrame() override;
  double NextFrameWanted() const override;
  // Lays the parts out for the surface and the song panel as they are now.
  void Apply();

 private:
  bool Learning() const;
  float Corner() const;
  bool Changed() const;
  Platform::Vec2 applied_{-1, -1};
  bool appliedLearning_ = false;
  float appliedCorner_ = 0;
  Platform::Vec2 titledFor_{-1, -1};  // the tune buttons' size the titles were last sized for
  float titleSize_ = 0;
};

}  // namespace Quillmark::Tunelet
