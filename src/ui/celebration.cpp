#include "ui/celebration.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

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
// most of the object's height with a little overshoot, jumps twice, and shrinks away by the end, always clear of
// the object's top.
constexpr double kStarHeight = 0.84, kStarRestY = 0.53, kStarJump = 0.1;
constexpr double kStarGrown = 0.35, kStarHops = 2, kStarShrinking = 1.65;

// 0 to 1 over [0, 1], past 1 by about a tenth on the way: a springy arrival.
double Overshoot(double t) {
  constexpr double c = 1.70158;
  const double u = t - 1;
  return 1 + (c + 1) * u * u * u + c * u * u;
}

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
  double scale = 1, lift = 0;
  if (since < kStarGrown) {
    scale = Overshoot(since / kStarGrown);
  } else if (since < kStarShrinking) {
    const double hop = (since - kStarGrown) / (kStarShrinking - kStarGrown) * kStarHops;
    lift = kStarJump * std::sin(std::numbers::pi * (hop - std::floor(hop)));
  } else {
    const double t = std::min(1.0, (since - kStarShrinking) / (kSeconds - kStarShrinking));
    scale = 1 - t * t;
  }
  const double half = kStarHeight * scale / 2, y = kStarRestY - lift;
  // Its rectangle is as wide as the object: the picture is drawn at its own shape, as tall as the rectangle.
  object->rect.anchorTopLeft = {0, static_cast<float>(y - half)};
  object->rect.anchorBottomRight = {1, static_cast<float>(y + half)};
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
