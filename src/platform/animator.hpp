// An animation controller: boolean flags, a playback speed and named states. Entering a state puts its object in
// that state's pose at once (where it sits, how opaque it is), so the scene's logic, pointer hits and the headless
// dump see the end of the move straight away. What a viewer sees moves there over the state's clip, eased: the
// window draws DrawnPose, and the animator asks for frames until the move is over, then lets the app rest.
//
// A state is entered by PlayState, or when the flags match one of the scene's rules (EnterWhen) after a SetFlag.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform {

struct Pose {
  Placement placement;
  float opacity = 1;
};

class Animator : public Component {
 public:
  struct State {
    std::string name;
    Pose pose;
    double clipSeconds = 0.3;  // at speed 1
  };

  float speed = 1;

  void SetFlag(const std::string& name, bool value);
  bool Flag(const std::string& name) const;
  const std::map<std::string, bool>& flags() const { return flags_; }
  // Enters `state` with a move from where the object is drawn now (a state it is already in is played again).
  void PlayState(const std::string& state);
  const std::string& state() const { return state_; }
  int playStateCount() const { return plays_; }

  // The scene's part: the states, the rules that pick one from the flags, and where to begin (no move).
  void AddState(State state) { states_[state.name] = std::move(state); }
  void EnterWhen(std::string state, std::vector<std::pair<std::string, bool>> flags);
  void Rest(const std::string& state);

  // What is drawn at `time` on the frame clock: between the pose the move left and the one it goes to.
  Pose DrawnPose(double time) const;
  bool Moving(double time) const { return time < startedAt_ + duration_; }
  double NextFrameWanted() const override;

 private:
  void Enter(const std::string& state, bool move);

  std::map<std::string, bool> flags_;
  std::map<std::string, State> states_;
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, bool>>>> rules_;
  std::string state_;
  bool entered_ = false;
  int plays_ = 0;
  Pose from_, to_;
  double startedAt_ = 0, duration_ = 0;
};

// Where `object` is drawn at `time` and how opaque: its rectangle and its ancestors' with each animator's drawn
// pose in place of the object's own placement and each flourish's motion over it (flourish.hpp), and the
// product of their drawn opacities.
Rect DrawnRect(const Object& object, double time);
// The same without the flourishes: where the poses alone put it. A picture is rasterised at this size and
// stretched over its drawn rect, so a pulse does not rasterise it anew at every size it passes through.
Rect PoseRect(const Object& object, double time);
float DrawnOpacity(const Object& object, double time);

}  // namespace Quillmark::Platform
