// Short decorative motions drawn over an object's placement: a gentle pulse for what waits for a finger, a wobble
// for a press that did nothing, a bounce for one that sounded, and a springy growing out of nothing and a
// shrinking away for what comes and goes. Being drawn only, a picture that grows or shrinks is rasterised once,
// at its own size, and stretched, never rasterised anew at every size it passes through. They change only where the
// object is drawn (DrawnRect, and with it the painter and the dump); the object's rect, and so what a pointer hits,
// never moves. Children are drawn with their parent's motion.
//
// A pulse runs until stopped or for a number of cycles; the others run once. A one-shot motion plays over a
// running pulse, which goes on afterwards. Frames are asked for only while a motion runs or is about to start,
// so the window rests once it is over.
#pragma once

#include "platform/geometry.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Platform {

class Flourish : public Component {
 public:
  enum class Motion { none = 0, pulse, wobble, bounce, grow, shrink };

  // One cycle of each, in seconds: the pulse breathes about once a second, the others are over in a blink.
  static constexpr double kPulsePeriod = 1.0, kWobbleSeconds = 0.35, kBounceSeconds = 0.2;
  static constexpr double kGrowSeconds = 0.35, kShrinkSeconds = 0.35;
  // A pulse is slow and small: it looks just as smooth at half the window's frame rate, and costs half the frames.
  static constexpr double kPulseFrameInterval = 1.0 / 30;

  // Starts `motion` `after` seconds from now on the frame clock. `cycles` 0: a pulse until Stop, any other motion
  // once; more than 0: that many cycles. A pulse replaces a pulse, a one-shot a one-shot.
  void Play(Motion motion, int cycles = 0, double after = 0);
  // Ends every motion, running or waiting to start.
  void Stop();
  // Ends the pulse only (running or waiting); a one-shot in flight finishes.
  void StopPulse();

  // A pulse runs now or waits to start.
  bool Pulsing() const;

  // The motion drawn at `time`: a one-shot while it lasts, else the pulse, else none.
  Motion MotionAt(double time) const;
  // `rect` as drawn at `time` with this object's motion.
  Rect Apply(const Rect& rect, double time) const;

  double NextFrameWanted() const override;

 private:
  struct Run {
    Motion motion = Motion::none;
    double startsAt = 0;
    double endsAt = 0;  // kNeverDue: until stopped
    bool Runs(double time) const { return motion != Motion::none && time >= startsAt && time < endsAt; }
    bool Pending(double time) const { return motion != Motion::none && time < endsAt; }
  };
  Run pulse_, shot_;
};

const char* MotionName(Flourish::Motion motion);

}  // namespace Quillmark::Platform
