#include "platform/flourish.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/host.hpp"

namespace Quillmark::Platform {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The pulse grows by at most 6 %: enough to catch a child's eye, too little to read as a jump.
constexpr double kPulseGrowth = 0.06;
// The wobble shakes three times, a few hundredths of the object's width each way, dying away.
constexpr double kWobbleShakes = 3, kWobbleReach = 0.06;
// The bounce squashes wide and low, then pops tall and narrow, and settles.
constexpr double kBounceWide = 0.06, kBounceLow = 0.08;
// Growing overshoots its size by about a tenth on the way, and settles: a springy arrival.
constexpr double kGrowSpring = 1.70158;

double GrowScale(double p) {
  const double u = p - 1;
  return 1 + (kGrowSpring + 1) * u * u * u + kGrowSpring * u * u;
}

// `rect` scaled by `s` about its centre.
Rect Scaled(const Rect& rect, double s) {
  Rect r = rect;
  r.w = static_cast<float>(rect.w * s);
  r.h = static_cast<float>(rect.h * s);
  r.x = rect.x + (rect.w - r.w) / 2;
  r.y = rect.y + (rect.h - r.h) / 2;
  return r;
}

double CycleSeconds(Flourish::Motion motion) {
  switch (motion) {
    case Flourish::Motion::pulse: return Flourish::kPulsePeriod;
    case Flourish::Motion::wobble: return Flourish::kWobbleSeconds;
    case Flourish::Motion::bounce: return Flourish::kBounceSeconds;
    case Flourish::Motion::grow: return Flourish::kGrowSeconds;
    case Flourish::Motion::shrink: return Flourish::kShrinkSeconds;
    case Flourish::Motion::none: break;
  }
  return 0;
}

}  // namespace

const char* MotionName(Flourish::Motion motion) {
  switch (motion) {
    case Flourish::Motion::pulse: return "pulse";
    case Flourish::Motion::wobble: return "wobble";
    case Flourish::Motion::bounce: return "bounce";
    case Flourish::Motion::grow: return "grow";
    case Flourish::Motion::shrink: return "shrink";
    case Flourish::Motion::none: break;
  }
  return "none";
}

void Flourish::Play(Motion motion, int cycles, double after) {
  if (motion == Motion::none) return;
  const double startsAt = GetHost().clock().time + std::max(0.0, after);
  const bool forever = motion == Motion::pulse && cycles <= 0;
  const double endsAt = forever ? kNeverDue : startsAt + CycleSeconds(motion) * std::max(1, cycles);
  (motion == Motion::pulse ? pulse_ : shot_) = {motion, startsAt, endsAt};
}

void Flourish::Stop() {
  pulse_ = {};
  shot_ = {};
}

void Flourish::StopPulse() { pulse_ = {}; }

bool Flourish::Pulsing() const { return pulse_.Pending(GetHost().clock().time); }

Flourish::Motion Flourish::MotionAt(double time) const {
  if (shot_.Runs(time)) return shot_.motion;
  if (pulse_.Runs(time)) return pulse_.motion;
  return Motion::none;
}

Rect Flourish::Apply(const Rect& rect, double time) const {
  const Run& run = shot_.Runs(time) ? shot_ : pulse_;
  if (!run.Runs(time)) return rect;
  const double since = time - run.startsAt;
  const double cycle = CycleSeconds(run.motion);
  const double p = std::clamp(since / cycle, 0.0, 1.0);
  Rect r = rect;
  switch (run.motion) {
    case Motion::pulse: {
      // From rest and back each period, so starting or stopping it never jumps.
      r = Scaled(rect, 1 + kPulseGrowth * 0.5 * (1 - std::cos(kTwoPi * std::fmod(since, cycle) / cycle)));
      break;
    }
    case Motion::wobble:
      r.x = rect.x + static_cast<float>(rect.w * kWobbleReach * std::sin(kTwoPi * kWobbleShakes * p) * (1 - p));
      break;
    case Motion::bounce: {
      const double b = std::sin(kTwoPi * p) * (1 - p);
      r.w = static_cast<float>(rect.w * (1 + kBounceWide * b));
      r.h = static_cast<float>(rect.h * (1 - kBounceLow * b));
      // It squashes onto its own bottom edge, as a key pressed down would.
      r.x = rect.x - (r.w - rect.w) / 2;
      r.y = rect.y + rect.h - r.h;
      break;
    }
    case Motion::grow: r = Scaled(rect, GrowScale(p)); break;
    case Motion::shrink: r = Scaled(rect, 1 - p * p); break;
    case Motion::none: break;
  }
  return r;
}

double Flourish::NextFrameWanted() const {
  const double now = GetHost().clock().time;
  double due = kNeverDue;
  if (shot_.Pending(now)) due = shot_.startsAt <= now ? kDueNow : shot_.startsAt;
  if (pulse_.Pending(now))
    due = std::min(due, pulse_.startsAt <= now ? now + kPulseFrameInterval : pulse_.startsAt);
  return due;
}

}  // namespace Quillmark::Platform
