/*
 * Moves objects between named poses and works out where and how opaque each is drawn at a given
 * time. SetFlag, PlayState and Rest all end in Enter, which writes the final placement into the
 * object at once and keeps the start pose, time and duration. DrawnPose blends from those on
 * demand, and the free functions at the end combine it up the parent chain.
 */
#include "platform/animator.hpp"

#include <algorithm>

#include "platform/flourish.hpp"
#include "platform/host.hpp"

namespace Quillmark::Platform {

namespace {

Vec2 Mix(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Starts briskly and settles softly, as a panel pushed by a finger would.
float EaseOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

void Animator::SetFlag(const std::string& name, bool value) {
  flags_[name] = value;
  // Rules are tried in the order they were added; one whose state is already current is passed
  // over, so a later match can still be entered.
  for (const auto& [state, conditions] : rules_) {
    const bool all = std::all_of(conditions.begin(), conditions.end(),
                                 [this](const auto& c) { return Flag(c.first) == c.second; });
    if (all && state != state_) {
      Enter(state, true);
      return;
    }
  }
}

bool Animator::Flag(const std::string& name) const {
  auto it = flags_.find(name);
  // A flag never set reads as false, so a rule may require false of it.
  return it != flags_.end() && it->second;
}

void Animator::PlayState(const std::string& state) {
  ++plays_;
  Enter(state, true);
}

void Animator::EnterWhen(std::string state, std::vector<std::pair<std::string, bool>> flags) {
  rules_.emplace_back(std::move(state), std::move(flags));
}

void Animator::Rest(const std::string& state) { Enter(state, false); }

void Animator::Enter(const std::string& state, bool move) {
  const auto it = states_.find(state);
  // Recorded even when the state has no pose.
  state_ = state;
  if (it == states_.end()) return;  // a state the scene gave no pose: nothing moves
  const double now = GetHost().clock().time;
  // Taken before the fields below change, because DrawnPose reads them: a move that interrupts
  // another starts from the blended pose. The first move starts from the object's own rect, fully
  // opaque.
  from_ = !move ? it->second.pose : entered_ ? DrawnPose(now) : Pose{GetObject().rect, 1};
  entered_ = true;
  to_ = it->second.pose;
  startedAt_ = now;
  // A 0.3 s clip at speed 2 takes 0.15 s; at speed 0 or below the pose is reached at once.
  duration_ = move && speed > 0 ? it->second.clipSeconds / speed : 0;
  GetObject().rect = to_.placement;
}

Pose Animator::DrawnPose(double time) const {
  if (!Moving(time) || duration_ <= 0) return to_;
  // Halfway through, t is 1 - 0.125 = 0.875, so a fade from 0 to 1 is already at 0.875.
  const float t = EaseOut(static_cast<float>(std::clamp((time - startedAt_) / duration_, 0.0, 1.0)));
  Pose p;
  p.placement.anchorTopLeft = Mix(from_.placement.anchorTopLeft, to_.placement.anchorTopLeft, t);
  p.placement.anchorBottomRight = Mix(from_.placement.anchorBottomRight, to_.placement.anchorBottomRight, t);
  p.placement.offsetTopLeft = Mix(from_.placement.offsetTopLeft, to_.placement.offsetTopLeft, t);
  p.placement.offsetBottomRight = Mix(from_.placement.offsetBottomRight, to_.placement.offsetBottomRight, t);
  p.opacity = from_.opacity + (to_.opacity - from_.opacity) * t;
  return p;
}

namespace {

Rect Drawn(const Object& object, double time, bool flourishes) {
  const Object* parent = object.parent();
  // Ancestors resolve first, so a parent's move or flourish carries its children along.
  const Rect outer = parent ? Drawn(*parent, time, flourishes) : object.scene().SurfaceRect();
  const Animator* animator = object.GetComponent<Animator>();
  const Rect r = (animator ? animator->DrawnPose(time).placement : object.rect).Resolve(outer);
  if (!flourishes) return r;
  const Flourish* flourish = object.GetComponent<Flourish>();
  return flourish ? flourish->Apply(r, time) : r;
}

}  // namespace

Rect DrawnRect(const Object& object, double time) { return Drawn(object, time, true); }
Rect PoseRect(const Object& object, double time) { return Drawn(object, time, false); }

float DrawnOpacity(const Object& object, double time) {
  float opacity = 1;
  for (const Object* o = &object; o; o = o->parent())
    if (const Animator* animator = o->GetComponent<Animator>()) opacity *= animator->DrawnPose(time).opacity;
  return opacity;
}

double Animator::NextFrameWanted() const { return Moving(GetHost().clock().time) ? kDueNow : kNeverDue; }

}  // namespace Quillmark::Platform
