// The burst of confetti at the end of a tune: a pool of small pictures, made once and hidden while idle, thrown
// up from the middle of this object and falling back for about two seconds, and in front of it a big smiling
// star that grows out of nothing, jumps for joy twice and shrinks away before the two seconds are out. Where each
// piece is follows from the frame clock alone (the seconds since the burst began and the piece's place in the
// pool), so a headless run shows the same burst every time; nothing is drawn from the app's random generator.
//
// The pieces are laid out in fractions of this object's rectangle, so the burst follows wherever it is placed.
// The object is shown only while the burst lasts: hidden, it asks for no frames and the window rests.
#pragma once

#include <vector>

#include "platform/scene.hpp"

namespace Quillmark::Tunelet::UI {

class Celebration : public Platform::Component {
 public:
  static constexpr double kSeconds = 2.0;

  std::vector<Platform::ObjectRef> pieces;  // each a child of this object with an Image
  Platform::ObjectRef star;  // a child with an Image kept at the picture's aspect and a Flourish; may be missing

  // Shows the pool and begins a burst from now on the frame clock; a burst already flying begins again.
  void Play();
  bool Running() const { return running_; }
  int playCount() const { return plays_; }

  // Moves the pieces to where the burst has got to; once it is over, hides the pool.
  void OnFrame() override;
  double NextFrameWanted() const override;

 private:
  void Place(double since);
  void PlaceStar(double since);

  bool running_ = false;
  bool starShrinking_ = false;
  double startedAt_ = 0;
  int plays_ = 0;
};

}  // namespace Quillmark::Tunelet::UI
