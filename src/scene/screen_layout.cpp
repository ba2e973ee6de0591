#include "scene/screen_layout.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text_layout.hpp"
#include "platform/ui.hpp"
#include "scene/song_panel.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

namespace {

constexpr float kMargin = 16;      // from the surface's sides
constexpr float kBarHeight = 110;  // the mode bar
constexpr float kBandTop = 120;    // where the band under the mode bar starts
constexpr float kBandGap = 8;      // between the band and the keyboard
constexpr float kModeButton = 100, kModeStep = 112;
// Learn A Tune's instrument strip: one row of sixteen across a landscape screen, two rows of eight upright.
constexpr float kStripRow = 102;
constexpr float kStripGap = 8;       // between the strip and the tune buttons
constexpr float kCardAspect = 1.2f;  // an instrument card's width over its height

// Where a card's name goes on it: its plain strip along the bottom, in from the sides.
constexpr float kNameTop = 0.72f, kNameInset = 6, kNameBottom = 3;

// The card as drawn in `b`: at its own shape, as large as fits, centred.
Rect CardIn(Rect b) {
  const float w = std::min(b.w, std::round(b.h * kCardAspect)), h = std::min(b.h, std::round(b.w / kCardAspect));
  return {b.x + std::round((b.w - w) / 2), b.y + std::round((b.h - h) / 2), w, h};
}

// Cell (col, row) of a grid of `cols` x `rows` cells over `area`, less `inset` on every side.
Rect Cell(Rect area, int cols, int rows, int col, int row, float inset) {
  const float w = area.w / static_cast<float>(cols), h = area.h / static_cast<float>(rows);
  return {std::round(area.x + static_cast<float>(col) * w + inset),
          std::round(area.y + static_cast<float>(row) * h + inset), std::round(w - 2 * inset),
          std::round(h - 2 * inset)};
}

template <size_t N>
void Grid(std::array<Rect, N>& cells, Rect area, int cols, float inset) {
  const int rows = (static_cast<int>(N) + cols - 1) / cols;
  for (size_t i = 0; i < N; ++i)
    cells[i] = Cell(area, cols, rows, static_cast<int>(i) % cols, static_cast<int>(i) / cols, inset);
}

}  // namespace

ScreenPlan PlanScreen(Vec2 surface, bool learning, float corner) {
  ScreenPlan p;
  const float W = std::max(surface.x, 2 * kMargin + 1), H = std::max(surface.y, kBandTop + 1);
  p.portrait = W < H;

  p.topBar = {0, 0, W, kBarHeight};
  for (int i = 0; i < ScreenPlan::kModeButtons; ++i)
    p.modeButtons[static_cast<size_t>(i)] = {kMargin + static_cast<float>(i) * kModeStep, 5, kModeButton,
                                             kModeButton};
  const float statusX = kMargin + ScreenPlan::kModeButtons * kModeStep + 8;
  // Upright, the line has less than half the width: smaller words, and a wider margin, so they never reach the
  // screen's edge.
  const float statusEnd = p.portrait ? 3 * kMargin : kMargin;
  p.status = {statusX, 15, std::max(W - statusX - statusEnd - corner, 1.0f), 80};
  p.statusSize = p.portrait ? 36 : 44;

  // The keyboard keeps its place in every mode, so switching modes never moves a key under a finger.
  const float keyboardHeight = std::clamp(std::round(H * (p.portrait ? 0.36f : 0.42f)), 300.0f, 700.0f);
  p.keyboard = {0, H - keyboardHeight, W, keyboardHeight};
  const Rect keyArea{kMargin, 6, W - 2 * kMargin, keyboardHeight - 18};
  Grid(p.keys, keyArea, ScreenPlan::kKeys, 0);
  for (Rect& k : p.keys) k = {k.x + 5, k.y, k.w - 10, k.h};

  const float bandHeight = std::max(p.keyboard.y - kBandGap - kBandTop, 1.0f);
  const int stripRows = p.portrait ? 2 : 1;
  const float stripHeight = kStripRow * static_cast<float>(stripRows);
  if (learning) {
    p.instruments = {0, kBandTop, W, stripHeight};
    Grid(p.instrumentButtons, {kMargin, 0, W - 2 * kMargin, stripHeight}, ScreenPlan::kInstruments / stripRows, 4);
  } else {
    p.instruments = {0, kBandTop, W, bandHeight};
    Grid(p.instrumentButtons, {kMargin, 0, W - 2 * kMargin, bandHeight}, p.portrait ? 4 : 8, 5);
    // In the roomy grid each button takes its card's own shape.
    for (Rect& b : p.instrumentButtons) b = CardIn(b);
  }
  // The names sit on the cards as drawn: in the strip a button stays a finger high and its card, drawn at its own
  // shape, is a little lower than it.
  for (size_t i = 0; i < p.instrumentButtons.size(); ++i) {
    const Rect& b = p.instrumentButtons[i];
    const Rect card = CardIn({0, 0, b.w, b.h});
    const float top = std::round(card.h * kNameTop);
    p.instrumentNames[i] = {card.x + kNameInset, card.y + top, card.w - 2 * kNameInset, card.h - top - kNameBottom};
  }
  const float songsTop = kBandTop + stripHeight + kStripGap;
  p.songs = {0, songsTop, W, std::max(p.keyboard.y - kBandGap - songsTop, 1.0f)};
  const int tuneColumns = p.portrait ? 7 : (W >= 1100 ? 13 : 9);
  Grid(p.tuneButtons, {kMargin, 4, W - 2 * kMargin, p.songs.h - 8}, tuneColumns, 4);
  return p;
}

bool ScreenLayout::Learning() const {
  const Object* s = songs.get();
  return s && s->shown();
}

float ScreenLayout::Corner() const {
  const Object* b = cornerBadge.get();
  if (!b || !b->ShownInHierarchy()) return 0;
  const Rect r = b->WorldRect();
  return std::max(0.0f, GetObject().scene().surface().x - r.x);
}

bool ScreenLayout::Changed() const {
  return GetObject().scene().surface() != applied_ || Learning() != appliedLearning_ || Corner() != appliedCorner_;
}

void ScreenLayout::Apply() {
  const Vec2 surface = GetObject().scene().surface();
  const bool learning = Learning();
  applied_ = surface;
  appliedLearning_ = learning;
  appliedCorner_ = Corner();
  const ScreenPlan plan = PlanScreen(surface, learning, appliedCorner_);
  const auto place = [](const ObjectRef& ref, const Rect& r) {
    if (Object* o = ref.get()) o->rect = Placement::Box(r.x, r.y, r.w, r.h);
  };
  place(topBar, plan.topBar);
  place(status, plan.status);
  if (Object* s = status.get())
    if (auto* words = s->GetComponent<Text>()) words->fontSize = plan.statusSize;
  place(instruments, plan.instruments);
  place(songs, plan.songs);
  place(keyboard, plan.keyboard);
  for (size_t i = 0; i < modeButtons.size(); ++i) place(modeButtons[i], plan.modeButtons[i]);
  for (size_t i = 0; i < keys.size(); ++i) place(keys[i], plan.keys[i]);
  for (size_t i = 0; i < tuneButtons.size(); ++i) place(tuneButtons[i], plan.tuneButtons[i]);
  // One size for every title, the largest that fits the smallest button (the grid's rounding differs by a pixel).
  Vec2 smallest = {plan.tuneButtons[0].w, plan.tuneButtons[0].h};
  for (const Rect& b : plan.tuneButtons) smallest = {std::min(smallest.x, b.w), std::min(smallest.y, b.h)};
  const TuneButtonParts parts = ArrangeTuneButton(smallest);
  // Worked out again only for buttons of another size: a mode switch keeps them as they were.
  if (smallest != titledFor_) titleSize_ = TuneTitleSize(smallest);
  titledFor_ = smallest;
  const float titleSize = titleSize_;
  for (const ObjectRef& ref : tuneButtons) {
    Object* b = ref.get();
    if (!b) continue;
    if (Object* picture = b->FindChild("picture")) picture->rect = parts.picture;
    if (Object* label = b->FindChild("label")) {
      label->rect = parts.title;
      if (auto* text = label->GetComponent<Text>()) text->fontSize = titleSize;
    }
  }
  for (size_t i = 0; i < instrumentButtons.size(); ++i) {
    place(instrumentButtons[i], plan.instrumentButtons[i]);
    // Every card shows its name on its strip under the picture, in a size the strip holds.
    const Rect& at = plan.instrumentNames[i];
    if (Object* b = instrumentButtons[i].get())
      if (Object* label = b->FindChild("label")) {
        label->rect = Placement::Box(at.x, at.y, at.w, at.h);
        if (auto* name = label->GetComponent<Text>())
          name->fontSize = std::min(ScreenPlan::kInstrumentNameSize, std::floor(at.h * 0.9f / kLineSkip));
      }
  }
}

void ScreenLayout::OnFrame() {
  if (Changed()) Apply();
}

double ScreenLayout::NextFrameWanted() const { return Changed() ? kDueNow : kNeverDue; }

}  // namespace Quillmark::Tunelet
