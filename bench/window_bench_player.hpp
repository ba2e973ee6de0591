// The window bench's scripted player: a scene component that brings the app into the state a case needs, reading
// the scene on the main thread only, then asks for no more frames; and the steps it is scripted with.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/house_ads.hpp"
#include "platform/layout.hpp"
#include "platform/scene.hpp"
#include "platform/sdl/window.hpp"
#include "ui/instruments_panel.hpp"
#include "window_bench_support.hpp"

namespace tunelet_window_bench {

// What the player tells the measuring thread, and the clock of the last frame it saw.
struct Shared {
  std::atomic<bool> ready{false};
  std::atomic<int> instrumentsTapped{0};  // buttons whose tap really chose their instrument
  std::atomic<int> keyX{0}, keyY{0};      // the C key's centre in window pixels, once ready
  std::mutex mutex;
  double sceneTime = 0, wallTime = 0;
  int64_t frames = 0;
};

// Runs its steps in order, at most one finishing per frame, then publishes the C key and is done: from then on
// it wants no frame and waits for nothing, so the app rests as it would without it. Whether the app has come to
// rest is seen from outside (Settle): looking from inside takes a frame, and a frame may start work (a finished
// tune starts its end-of-tune wait again in any frame).
class Player : public Platform::Component {
 public:
  using Step = std::function<bool(Player&)>;  // true: done
  std::vector<Step> steps;
  Shared* shared = nullptr;
  bool adsOn = true;

  void OnFrame() override {
    {
      std::lock_guard lock(shared->mutex);
      shared->sceneTime = GetHost().clock().time;
      shared->wallTime = Seconds();
      ++shared->frames;
    }
    if (next_ < steps.size() && steps[next_](*this)) {
      ++next_;
      stepStarted_ = GetHost().clock().time;
    }
    if (next_ == steps.size() && !shared->ready) {
      const Platform::Vec2 c = WindowPoint("noteC1");
      shared->keyX = static_cast<int>(c.x);
      shared->keyY = static_cast<int>(c.y);
      shared->ready = true;
    }
  }
  // A few frames a second while a step waits for the app; none once the script is over.
  double NextFrameWanted() const override {
    return next_ < steps.size() ? GetHost().clock().time + 0.05 : Platform::kNeverDue;
  }

  double SinceStepStarted() const { return GetHost().clock().time - stepStarted_; }
  // An object's centre in window pixels, through the layout the window uses: the same screen frame (the
  // banner's strip kept while ads are on), and the object where the scene has laid it out for this shape and mode.
  Platform::Vec2 WindowPoint(const std::string& name) {
    const Platform::Object* o = GetScene().Find(name);
    if (!o) return {-1, -1};
    const auto* ads = static_cast<const Platform::HouseAdService*>(GetHost().ads());
    const Platform::BannerEdge edge = ads && ads->bannerPosition() == Platform::BannerPosition::Top
                                          ? Platform::BannerEdge::Top
                                          : Platform::BannerEdge::Bottom;
    const Platform::Rect r =
        Platform::ScreenFrame::For(gWidth, gHeight, adsOn, edge).layout.ToWindow(o->WorldRect());
    return r.Centre();
  }
  void PushAt(Uint32 type, const std::string& name) {
    const Platform::Vec2 p = WindowPoint(name);
    Push(type, static_cast<int>(p.x), static_cast<int>(p.y));
  }

 private:
  size_t next_ = 0;
  double stepStarted_ = 0;
};

using Steps = std::vector<Player::Step>;

// The start-up banner is up (it comes after 5 s and moves the layout up).
bool BannerShown(Player& p);
// Some instruments ask for an interstitial, which would take the next presses; this closes it as its own button
// would.
bool CloseInterstitial(Player& p);
// Nothing sounds and no voice is left.
bool Silent(Player& p);
Player::Step Wait(double seconds);
Player::Step Down(std::string name);
Player::Step Up(std::string name);
void Click(Steps& s, const std::string& name);
// Counts the instrument as played when the tap before really chose it (a frame after the tap).
Player::Step Chosen(Tunelet::UI::InstrumentsPanel::InstrumentSelected instrument);
// Presses the lit key, lets it go the next frame, until the tune's last note is released.
bool PlayTheTune(Player& p);
// The resting states: (a) start screen, (b) a tune ended (its confetti and the tune buttons' invitation over),
// (d) Freestyle after a note faded; and (c) a tune waiting for its first key, which pulses and so never rests.
Steps StateSteps(char state);
// Waits until the window has run no frame for 1.5 s (longer than anything the states leave due), at most 30 s.
void Settle(const Platform::Sdl::Window& window);

}  // namespace tunelet_window_bench
