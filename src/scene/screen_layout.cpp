#include "scene/screen_layout.hpp"

#include <algorithm>
#include <cmath>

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
  p.status = {statusX, 15, std::max(W - statusX - kMargin - corner, 1.0f), 80};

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
    p.instrumentNames = false;
  } else {
    p.instruments = {0, kBandTop, W, bandHeight};
    Grid(p.instrumentButtons, {kMargin, 0, W - 2 * kMargin, bandHeight}, p.portrait ? 4 : 8, 5);
    // In the roomy grid each button takes its card's own shape, so the name under the picture sits on the card.
    for (Rect& b : p.instrumentButtons) {
      const float w = std::min(b.w, std::round(b.h * kCardAspect)),
                  h = std::min(b.h, std::round(b.w / kCardAspect));
      b = {b.x + std::round((b.w - w) / 2), b.y + std::round((b.h - h) / 2), w, h};
    }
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
  place(instruments, plan.instruments);
  place(songs, plan.songs);
  place(keyboard, plan.keyboard);
  for (size_t i = 0; i < modeButtons.size(); ++i) place(modeButtons[i], plan.modeButtons[i]);
  for (size_t i = 0; i < keys.size(); ++i) place(keys[i], plan.keys[i]);
  for (size_t i = 0; i < tuneButtons.size(); ++i) place(tuneButtons[i], plan.tuneButtons[i]);
  for (size_t i = 0; i < instrumentButtons.size(); ++i) {
    place(instrumentButtons[i], plan.instrumentButtons[i]);
    // The names are for the roomy grid; the strip shows the pictures alone.
    if (Object* b = instrumentButtons[i].get())
      if (Object* label = b->FindChild("label")) label->SetShown(plan.instrumentNames);
  }
}

void ScreenLayout::OnFrame() {
  if (Changed()) Apply();
}

double ScreenLayout::NextFrameWanted() const { return Changed() ? kDueNow : kNeverDue; }

}  // namespace Quillmark::Tunelet
