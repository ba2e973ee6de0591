#include "ui/celebration.hpp"

#include <cmath>
#include <numbers>

#include "platform/flourish.hpp"
#include "platform/host.hpp"

namespace Quillmark::Tunelet::UI {

namespace {

// Fractions of the object's rectangle and seconds. The pieces leave from just below its middle, rise at most to
// a tenth of its height from the top, and some fall out at the bottom before the end.
constexpr double kFromX = 0.5, kFromY = 0.8, kSpreadX = 0.1;
constexpr double kMinRise = 0.9, kMaxRise = 1.3;  // upward speed, heights per second
constexpr double kMaxDrift = 0.4;                 // sideways speed, widths per second
constexpr double kFall = 1.2;                     // heights per second squared
constexpr double kFlutter = 0.01, kFlutterRate = 8;

// The star, in fractions of the object's height (its width follows the picture's shape) and seconds: it grows to
// most of the object's height (its flourish's springy growing), jumps twice, and shrinks away by the end, always
// clear of the object's top and bottom.
constexpr double kStarHeight = 0.84, kStarRestY = 0.53, kStarJump = 0.1, kStarHops = 2;
constexpr double kStarHopsFrom = Platform::Flourish::kGrowSeconds;
constexpr double kStarHopsUntil = Celebration::kSeconds - Platform::Flourish::kShrinkSeconds;

// A fixed number in [0, 1) for each piece and purpose: the same burst in every run.
double Scatter(size_t piece, int purpose) {
  const double v = std::sin(static_cast<double>(piece) * 12.9898 + purpose * 78.233) * 43758.5453;
  return v - std::floor(v);
}

}  // namespace

void Celebration::Play() {
  running_ = true;
  startedAt_ = GetHost().clock().time;
  ++plays_;
  starShrinking_ = false;
  if (Platform::Object* object = star.get())
    if (auto* flourish = object->GetComponent<Platform::Flourish>())
      flourish->Play(Platform::Flourish::Motion::grow);
  Place(0);
  GetObject().SetShown(true);
}

void Celebration::OnFrame() {
  if (!running_) return;
  const double since = GetHost().clock().time - startedAt_;
  if (since >= kSeconds) {
    running_ = false;
    GetObject().SetShown(false);
    return;
  }
  Place(since);
}

double Celebration::NextFrameWanted() const { return running_ ? Platform::kDueNow : Platform::kNeverDue; }

void Celebration::PlaceStar(double since) {
  Platform::Object* object = star.get();
  if (!object) return;
  double lift = 0;
  if (since >= kStarHopsFrom && since < kStarHopsUntil) {
    const double hop = (since - kStarHopsFrom) / (kStarHopsUntil - kStarHopsFrom) * kStarHops;
    lift = kStarJump * std::sin(std::numbers::pi * (hop - std::floor(hop)));
  }
  // Only where it stands moves, never its size: its picture is rasterised once and its flourish does the growing.
  // The rectangle is as wide as the object; the picture is drawn at its own shape, as tall as the rectangle.
  const double half = kStarHeight / 2, y = kStarRestY - lift;
  object->rect.anchorTopLeft = {0, static_cast<float>(y - half)};
  object->rect.anchorBottomRight = {1, static_cast<float>(y + half)};
  if (since >= kStarHopsUntil && !starShrinking_) {
    starShrinking_ = true;
    if (auto* flourish = object->GetComponent<Platform::Flourish>())
      flourish->Play(Platform::Flourish::Motion::shrink);
  }
}

void Celebration::Place(double since) {
  PlaceStar(since);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Platform::Object* piece = pieces[i].get();
    if (!piece) continue;
    const double x0 = kFromX + kSpreadX * (2 * Scatter(i, 0) - 1);
    const double rise = kMinRise + (kMaxRise - kMinRise) * Scatter(i, 1);
    const double drift = kMaxDrift * (2 * Scatter(i, 2) - 1);
    const double x = x0 + drift * since + kFlutter * std::sin(kFlutterRate * since + 6.3 * Scatter(i, 3));
    const double y = kFromY - rise * since + 0.5 * kFall * since * since;
    // A piece keeps its own size (its offsets); only the point it hangs from moves.
    const Platform::Vec2 at{static_cast<float>(x), static_cast<float>(y)};
    piece->rect.anchorTopLeft = at;
    piece->rect.anchorBottomRight = at;
    // One that has fallen out at the bottom is not drawn over what lies below.
    piece->SetShown(y <= 1);
  }
}

}  // namespace Quillmark::Tunelet::UI
