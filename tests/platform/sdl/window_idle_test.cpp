// The window at rest, on the real X11 video driver under an Xvfb of the test's own: in each state where nothing is
// due (the start screen with its banner up, a tune ended, a tune left while it waited for its first key, Freestyle
// after a note faded) the window stops running frames. A scripted player (a scene component) brings the app there
// by pushing SDL events from the main thread, then asks for nothing more; another thread sees the frames stop and
// counts the frames of the next two seconds.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/songs_data.hpp"
#include "platform/frame_driver.hpp"
#include "platform/house_ads.hpp"
#include "platform/layout.hpp"
#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"
#include "xvfb.hpp"

namespace Quillmark::Platform::Sdl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 800;

// Runs its steps in order, at most one finishing per frame; while one waits it wants a frame every 50 ms, and
// once the last is done it wants none and waits for nothing.
class Player : public Component {
 public:
  using Step = std::function<bool(Player&)>;  // true: done
  std::vector<Step> steps;
  std::atomic<bool> done{false};

  void OnFrame() override {
    if (next_ < steps.size() && steps[next_](*this)) {
      ++next_;
      stepStarted_ = GetHost().clock().time;
    }
    if (next_ == steps.size()) done = true;
  }
  double NextFrameWanted() const override {
    return next_ < steps.size() ? GetHost().clock().time + 0.05 : kNeverDue;
  }

  double SinceStepStarted() const { return GetHost().clock().time - stepStarted_; }
  HouseAdService* Ads() const { return static_cast<HouseAdService*>(GetHost().ads()); }
  // A mouse button event at an object's centre, in window pixels through the layout the window uses: the banner
  // takes a strip of the window.
  void PushAt(Uint32 type, const std::string& name) {
    const Object* o = GetScene().Find(name);
    ASSERT_NE(o, nullptr) << name;
    int top = 0, bottom = 0;
    if (Ads()->bannerShown())
      (Ads()->bannerPosition() == BannerPosition::Top ? top : bottom) = std::clamp(kHeight / 10, 48, 160);
    const Vec2 at = LayoutTransform::Fit(kWidth, kHeight, top, bottom).ToWindow(o->WorldRect()).Centre();
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
  }

 private:
  size_t next_ = 0;
  double stepStarted_ = 0;
};

using Steps = std::vector<Player::Step>;

bool BannerShown(Player& p) { return p.Ads()->bannerShown(); }
// Nothing sounds and no voice is left.
bool Silent(Player& p) {
  const Object* voices = p.GetScene().Find("notesContainer");
  return p.GetHost().mixer().PlayingCount() == 0 && voices && voices->ChildCount() == 0;
}
Player::Step Wait(double seconds) {
  return [seconds](Player& p) { return p.SinceStepStarted() >= seconds; };
}
Player::Step Press(Uint32 type, std::string name) {
  return [type, name](Player& p) {
    p.PushAt(type, name);
    return true;
  };
}
void Click(Steps& s, const std::string& name) {
  s.push_back(Press(SDL_MOUSEBUTTONDOWN, name));
  s.push_back(Press(SDL_MOUSEBUTTONUP, name));
}

// Presses the lit key and lets it go the next frame, until the tune's last note is released.
Player::Step PlayTheTune() {
  return [held = std::string()](Player& p) mutable {
    if (!held.empty()) {
      p.PushAt(SDL_MOUSEBUTTONUP, std::exchange(held, {}));
      return false;
    }
    const Object* panel = p.GetScene().Find("panelSongs");
    const auto* songs = panel ? panel->GetComponent<Tunelet::UI::PanelSongs>() : nullptr;
    const auto* song = Tunelet::Data::SongsData::CurrentSong;
    if (!songs || !song || songs->songPlayStatus != Tunelet::UI::PanelSongs::SongPlayStatus::playing) return false;
    if (songs->stepthru) return songs->SongPlayptr >= static_cast<int32_t>(song->size());
    const auto* key = Tunelet::UI::PanelNotes::KeyFor((*song)[static_cast<size_t>(songs->SongPlayptr - 1)]);
    if (!key) {
      ADD_FAILURE() << "the lit note is none of the keys";
      return true;
    }
    held = "note" + std::string(key->stem);
    p.PushAt(SDL_MOUSEBUTTONDOWN, held);
    return false;
  };
}

class WindowIdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tunelet::Testing::OnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (scripts/setup installs it)";
    const int display = Tunelet::Testing::StartXvfb(server_);
    ASSERT_GE(display, 0) << "Xvfb did not start";
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Xvfb has no GPU; SDL's own renderer on a plain window surface needs no GL driver.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // The window keeps its settings and pictures where the user's would be: here, folders of the test's own.
    setenv("XDG_CONFIG_HOME", (std::string(TUNELET_TEST_WORK) + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(TUNELET_TEST_WORK) + "/cache").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // No session bus: one would be autolaunched for this fresh X server.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  }

  // Plays `steps` (after the start-up banner has come) and returns the frames the window ran in the two seconds
  // after it stopped running frames; fails when it does not stop.
  int64_t FramesAtRest(Steps steps) {
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    Window window(options, TUNELET_TEST_ASSETS);
    EXPECT_TRUE(window.ok());
    if (!window.ok()) return -1;
    Host host(window.services(), TUNELET_TEST_ASSETS, 1);
    Tunelet::BuildScene(host);
    Player& player = host.scene().CreateObject("testPlayer").AddComponent<Player>();
    player.steps = {BannerShown};
    player.steps.insert(player.steps.end(), steps.begin(), steps.end());
    player.steps.push_back(Silent);

    bool scripted = false, rested = false;
    int64_t frames = -1;
    std::thread watch([&] {
      // Generous limits: they only bound a failing run; a passing one moves on as soon as it can.
      const auto giveUp = Clock::now() + 60s;
      while (!player.done && Clock::now() < giveUp) std::this_thread::sleep_for(10ms);
      scripted = player.done;
      // At rest: no frame for 1.5 s, longer than anything the states leave waiting (a tune's end waits 1 s).
      int64_t seen = window.framesRun();
      auto changed = Clock::now();
      while (scripted && Clock::now() - changed < 1500ms && Clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
        if (const int64_t now = window.framesRun(); now != seen) {
          seen = now;
          changed = Clock::now();
        }
      }
      rested = scripted && Clock::now() - changed >= 1500ms;
      if (rested) {
        std::this_thread::sleep_for(2s);
        frames = window.framesRun() - seen;
      }
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    RunToEnd(host, window);
    watch.join();
    EXPECT_TRUE(scripted) << "the app never reached the state";
    EXPECT_TRUE(rested) << "the window kept running frames: " << window.framesRun() << " in all";
    return frames;
  }

  Tunelet::Testing::Child server_;
};

// Two seconds at rest: a frame a second would already be work done for nothing.
constexpr int64_t kMostFrames = 4;

TEST_F(WindowIdleTest, TheStartScreenRestsOnceTheBannerIsUp) {
  const int64_t frames = FramesAtRest({});
  EXPECT_GE(frames, 0);
  EXPECT_LE(frames, kMostFrames);
}

TEST_F(WindowIdleTest, AnEndedTuneRests) {
  Steps steps;
  Click(steps, "songplayBtn");
  Click(steps, "ButtonHappyBirthday");
  steps.push_back(PlayTheTune());
  const int64_t frames = FramesAtRest(steps);
  EXPECT_GE(frames, 0);
  EXPECT_LE(frames, kMostFrames);
}

// A tune waiting for its first key pulses that key, so it is left before the rest is counted: its pulse must end
// with it.
TEST_F(WindowIdleTest, ATuneLeftWhileItWaitsForItsFirstKeyRests) {
  Steps steps;
  Click(steps, "songplayBtn");
  Click(steps, "ButtonHappyBirthday");
  Click(steps, "freestyleBtn");
  const int64_t frames = FramesAtRest(steps);
  EXPECT_GE(frames, 0);
  EXPECT_LE(frames, kMostFrames);
}

TEST_F(WindowIdleTest, FreestyleRestsAfterANoteHasFaded) {
  const int64_t frames =
      FramesAtRest({Press(SDL_MOUSEBUTTONDOWN, "noteC1"), Wait(0.2), Press(SDL_MOUSEBUTTONUP, "noteC1"), Wait(3)});
  EXPECT_GE(frames, 0);
  EXPECT_LE(frames, kMostFrames);
}

}  // namespace
}  // namespace Quillmark::Platform::Sdl
