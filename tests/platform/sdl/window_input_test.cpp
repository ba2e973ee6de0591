// The window's own event translation, on SDL's dummy video driver. SDL events are pushed from inside the running
// loop (by a component of the scene, one batch per frame) and the scene is looked at a few frames later: fingers
// become one pointer each, a touch never also counts as a mouse click, whatever is held when the window loses the
// focus or the pointer counts as lifted, and computer keys play through the scene's bindings once per press. The
// windowed run as the program starts it is seen through what its first frame shows (F12).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/child_lock.hpp"
#include "audio/play_notes.hpp"
#include "cli/runner.hpp"
#include "cli/windowed.hpp"
#include "platform/audio_source.hpp"
#include "platform/frame_driver.hpp"
#include "platform/house_ads.hpp"
#include "platform/sdl/window.hpp"
#include "platform/ui.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Platform::Sdl {
namespace {

constexpr const char* kKeys[] = {"noteC1", "noteD", "noteE", "noteF", "noteG", "noteA", "noteB", "noteC2"};
constexpr int kWidth = 1280, kHeight = 800;  // the reference size: window pixels are layout pixels
// Frames between a batch of events and the look at the scene: enough for a released voice's fade to show.
constexpr int kSettleFrames = 6;

// ---- events ----

SDL_Event Finger(Uint32 type, SDL_FingerID finger, int key, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  // The key's centre, normalised to the window as SDL reports fingers.
  e.tfinger.x = (92.5f + 155.0f * static_cast<float>(key)) / kWidth;
  e.tfinger.y = 575.0f / kHeight;
  e.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
  e.tfinger.windowID = 1;
  return e;
}
SDL_Event FingerDown(SDL_FingerID f, int key) { return Finger(SDL_FINGERDOWN, f, key); }
SDL_Event FingerMove(SDL_FingerID f, int key) { return Finger(SDL_FINGERMOTION, f, key); }
SDL_Event FingerUp(SDL_FingerID f, int key) { return Finger(SDL_FINGERUP, f, key); }

// A mouse button event at the key's centre; `which` is SDL_TOUCH_MOUSEID for what SDL makes up from a touch.
SDL_Event Mouse(Uint32 type, int key, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = 92 + 155 * key;
  e.button.y = 575;
  e.button.windowID = 1;
  return e;
}
SDL_Event MouseDown(int key) { return Mouse(SDL_MOUSEBUTTONDOWN, key); }
SDL_Event MouseUp(int key) { return Mouse(SDL_MOUSEBUTTONUP, key); }
SDL_Event MouseMotion(int key, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.state = SDL_BUTTON_LMASK;
  e.motion.x = 92 + 155 * key;
  e.motion.y = 575;
  e.motion.windowID = 1;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = 1;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.windowID = 1;
  return e;
}
SDL_Event KeyDown(SDL_Keycode sym, bool repeat = false) { return Key(SDL_KEYDOWN, sym, repeat); }
SDL_Event KeyUp(SDL_Keycode sym) { return Key(SDL_KEYUP, sym); }

// ---- what the scene shows ----

// The keys whose picture is the pressed one.
std::set<std::string> PressedKeys(Scene& scene) {
  std::set<std::string> pressed;
  for (const char* key : kKeys) {
    const Object* o = scene.Find(key);
    const Image* image = o ? o->GetComponent<Image>() : nullptr;
    if (!image) {
      ADD_FAILURE() << key << " has no picture";
      continue;
    }
    const std::string sprite = image->SpriteName();
    if (sprite.size() > 4 && sprite.ends_with("down")) pressed.insert(key);
  }
  return pressed;
}

// The voices, by note name, each marked "~" once its fade has begun (volume below full).
std::multiset<std::string> Voices(Scene& scene) {
  std::multiset<std::string> voices;
  const Object* container = scene.Find("notesContainer");
  if (!container) {
    ADD_FAILURE() << "no notesContainer";
    return voices;
  }
  for (size_t i = 0; i < container->ChildCount(); ++i) {
    const Object* voice = container->Child(i);
    if (!voice || voice->pendingDestroy()) continue;
    const auto* note = voice->GetComponent<Tunelet::Audio::MusicNote>();
    const AudioSource* source = note ? note->audioSource.get() : nullptr;
    const bool fading = source && source->volume() < 1;
    voices.insert(voice->name() + (fading ? "~" : ""));
  }
  return voices;
}

// ---- the driver ----

struct Phase {
  std::vector<SDL_Event> events;
  std::set<std::string> pressed;      // keys shown pressed afterwards
  std::multiset<std::string> voices;  // voices afterwards (see Voices)
  double waitFirst = 0;               // seconds of frame time before the events
};

// Pushes one phase's events per batch from inside the loop, looks at the scene kSettleFrames frames later, and
// closes the window after the last look. Its own task keeps frames coming while it waits.
class Driver : public Component {
 public:
  std::vector<Phase> phases;
  std::function<void(size_t phase)> look;  // extra checks after each phase

  void OnSceneStart() override { StartContinuation(Run()); }

 private:
  Task Run() {
    co_await NextFrame{};
    for (size_t i = 0; i < phases.size(); ++i) {
      if (phases[i].waitFirst > 0) co_await WaitSeconds{phases[i].waitFirst};
      for (SDL_Event e : phases[i].events) SDL_PushEvent(&e);
      for (int f = 0; f < kSettleFrames; ++f) co_await NextFrame{};
      SCOPED_TRACE("after phase " + std::to_string(i));
      EXPECT_EQ(PressedKeys(GetScene()), phases[i].pressed);
      // Voices still sounding must be exactly those expected. A fading one may already have ended on a slow or
      // loaded machine (the frame clock follows real time), but none may fade that was not expected to.
      const std::multiset<std::string> got = Voices(GetScene());
      const auto fading = [](const std::multiset<std::string>& voices, bool wanted) {
        std::multiset<std::string> out;
        for (const std::string& v : voices)
          if (v.ends_with("~") == wanted) out.insert(v);
        return out;
      };
      EXPECT_EQ(fading(got, false), fading(phases[i].voices, false));
      const std::multiset<std::string> gotFading = fading(got, true), wantFading = fading(phases[i].voices, true);
      EXPECT_TRUE(std::includes(wantFading.begin(), wantFading.end(), gotFading.begin(), gotFading.end()))
          << ::testing::PrintToString(gotFading) << " fading, at most " << ::testing::PrintToString(wantFading);
      if (look) look(i);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
};

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // The window keeps its settings and pictures where the user's would be: here, folders of the test's own.
    setenv("XDG_CONFIG_HOME", (std::string(TUNELET_TEST_WORK) + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(TUNELET_TEST_WORK) + "/cache").c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }

  // Runs the scene in a window through `phases`.
  void Play(std::vector<Phase> phases, std::function<void(size_t)> look = {}, bool ads = false,
            bool childLock = false) {
    WindowOptions options;
    options.ads = ads;
    options.width = kWidth;
    options.height = kHeight;
    Window window(options, TUNELET_TEST_ASSETS);
    ASSERT_TRUE(window.ok());
    Host host(window.services(), TUNELET_TEST_ASSETS, 1);
    const Tunelet::SceneRefs refs = Tunelet::BuildScene(host);
    if (childLock) refs.childLock->LockThisRun();
    Driver& driver = host.scene().CreateObject("driver").AddComponent<Driver>();
    driver.phases = std::move(phases);
    driver.look = std::move(look);
    host_ = &host;
    RunToEnd(host, window);
    host_ = nullptr;
    // After the loop, whatever was still held has gone up.
    EXPECT_EQ(PressedKeys(host.scene()), std::set<std::string>{});
  }

  Host* host_ = nullptr;  // the one Play runs, for its looks
};

using Set = std::set<std::string>;
using VoiceSet = std::multiset<std::string>;

TEST_F(WindowInputTest, EachFingerIsAPointerThatPressesSlidesAndLifts) {
  Play({
      {{FingerDown(7, 0)}, Set{"noteC1"}, VoiceSet{"C"}},
      // Sliding to the next key lets go of the first.
      {{FingerMove(7, 1)}, Set{"noteD"}, VoiceSet{"C~", "D"}},
      // A second finger is a pointer of its own; the first one's key stays down.
      {{FingerDown(9, 4)}, Set{"noteD", "noteG"}, VoiceSet{"C~", "D", "G"}},
      {{FingerMove(9, 5)}, Set{"noteD", "noteA"}, VoiceSet{"C~", "D", "G~", "A"}},
      {{FingerUp(7, 1)}, Set{"noteA"}, VoiceSet{"C~", "D~", "G~", "A"}},
      {{FingerUp(9, 5)}, Set{}, VoiceSet{"C~", "D~", "G~", "A~"}},
  });
}

// Finger ids are numbered per device: finger 0 of the screen and finger 0 of a second touch device are two
// pointers, and lifting one leaves the other's key down.
TEST_F(WindowInputTest, FingersOfTwoTouchDevicesAreSeparatePointers) {
  Play({
      {{Finger(SDL_FINGERDOWN, 0, 0, 1), Finger(SDL_FINGERDOWN, 0, 4, 2)},
       Set{"noteC1", "noteG"},
       VoiceSet{"C", "G"}},
      {{Finger(SDL_FINGERMOTION, 0, 5, 2)}, Set{"noteC1", "noteA"}, VoiceSet{"C", "G~", "A"}},
      {{Finger(SDL_FINGERUP, 0, 5, 2)}, Set{"noteC1"}, VoiceSet{"C", "G~", "A~"}},
      {{Finger(SDL_FINGERUP, 0, 0, 1)}, Set{}, VoiceSet{"C~", "G~", "A~"}},
  });
}

TEST_F(WindowInputTest, ATouchIsNotAlsoAMouseClick) {
  // What SDL makes up from a touch, should it ever pass the hints by: mouse events marked SDL_TOUCH_MOUSEID.
  const SDL_Event fromTouchDown = Mouse(SDL_MOUSEBUTTONDOWN, 2, SDL_TOUCH_MOUSEID);
  const SDL_Event fromTouchUp = Mouse(SDL_MOUSEBUTTONUP, 2, SDL_TOUCH_MOUSEID);
  // Real touches: SDL is told not to make mouse events up from them.
  const auto hints = [](size_t phase) {
    if (phase == 0) {
      EXPECT_FALSE(SDL_GetHintBoolean(SDL_HINT_TOUCH_MOUSE_EVENTS, SDL_TRUE));
    }
  };
  Play(
      {
          {{FingerDown(3, 2), fromTouchDown}, Set{"noteE"}, VoiceSet{"E"}},
          {{MouseMotion(6, SDL_TOUCH_MOUSEID)}, Set{"noteE"}, VoiceSet{"E"}},
          {{FingerUp(3, 2), fromTouchUp}, Set{}, VoiceSet{"E~"}},
          // Alone, they press nothing.
          {{fromTouchDown}, Set{}, VoiceSet{"E~"}},
          {{fromTouchUp}, Set{}, VoiceSet{"E~"}},
          // A real mouse still plays.
          {{MouseDown(6)}, Set{"noteB"}, VoiceSet{"E~", "B"}},
          {{MouseUp(6)}, Set{}, VoiceSet{"E~", "B~"}},
      },
      hints);
}

// The mouse leaving the window lifts its button, and only that: a finger on a key keeps playing.
TEST_F(WindowInputTest, TheMouseLeavingLiftsOnlyItsButton) {
  Play({
      {{MouseDown(5)}, Set{"noteA"}, VoiceSet{"A"}},
      {{FingerDown(4, 3)}, Set{"noteA", "noteF"}, VoiceSet{"A", "F"}},
      {{WindowEvent(SDL_WINDOWEVENT_LEAVE)}, Set{"noteF"}, VoiceSet{"A~", "F"}},
      {{MouseUp(5)}, Set{"noteF"}, VoiceSet{"A~", "F"}},
      {{FingerUp(4, 3)}, Set{}, VoiceSet{"A~", "F~"}},
  });
}

// Whatever is held when the window loses the focus or is hidden is lifted: the key comes up and its voice fades; a
// later up of that pointer changes nothing.
TEST_F(WindowInputTest, LosingTheWindowLiftsWhatWasHeld) {
  const Uint8 losses[] = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED};
  for (const Uint8 loss : losses) {
    SCOPED_TRACE("window event " + std::to_string(loss));
    // One finger.
    Play({
        {{FingerDown(4, 3)}, Set{"noteF"}, VoiceSet{"F"}},
        {{WindowEvent(loss)}, Set{}, VoiceSet{"F~"}},
        {{FingerUp(4, 3)}, Set{}, VoiceSet{"F~"}},
        // The same finger id afterwards is a new touch.
        {{FingerDown(4, 7)}, Set{"noteC2"}, VoiceSet{"F~", "C2"}},
        {{FingerUp(4, 7)}, Set{}, VoiceSet{"F~", "C2~"}},
    });
    // Two fingers.
    Play({
        {{FingerDown(1, 0), FingerDown(2, 7)}, Set{"noteC1", "noteC2"}, VoiceSet{"C", "C2"}},
        {{WindowEvent(loss)}, Set{}, VoiceSet{"C~", "C2~"}},
        {{FingerMove(1, 1), FingerUp(2, 7)}, Set{}, VoiceSet{"C~", "C2~"}},
    });
    // The mouse button.
    Play({
        {{MouseDown(5)}, Set{"noteA"}, VoiceSet{"A"}},
        {{WindowEvent(loss)}, Set{}, VoiceSet{"A~"}},
        {{MouseUp(5)}, Set{}, VoiceSet{"A~"}},
        {{MouseDown(1)}, Set{"noteD"}, VoiceSet{"A~", "D"}},
        {{MouseUp(1)}, Set{}, VoiceSet{"A~", "D~"}},
    });
  }
}

// ---- computer keys ----

// Computer keys are input events like any other: the scene's bindings play the home row in the frame's input
// phase, auto-repeat is no second press, and a key held when the window loses the focus goes up there.
TEST_F(WindowInputTest, ComputerKeysPlayThroughTheScenesBindingsOncePerPress) {
  Play({
      {{KeyDown(SDLK_a)}, Set{"noteC1"}, VoiceSet{"C"}},
      {{KeyDown(SDLK_a, true), KeyDown(SDLK_a, true)}, Set{"noteC1"}, VoiceSet{"C"}},
      {{KeyDown(SDLK_d), KeyDown(SDLK_g)}, Set{"noteC1", "noteE", "noteG"}, VoiceSet{"C", "E", "G"}},
      {{KeyUp(SDLK_d)}, Set{"noteC1", "noteG"}, VoiceSet{"C", "E~", "G"}},
      {{KeyUp(SDLK_a), KeyUp(SDLK_g)}, Set{}, VoiceSet{"C~", "E~", "G~"}},
      {{KeyDown(SDLK_k)}, Set{"noteC2"}, VoiceSet{"C~", "E~", "G~", "C2"}},
      {{WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, Set{}, VoiceSet{"C~", "E~", "G~", "C2~"}},
      {{KeyUp(SDLK_k)}, Set{}, VoiceSet{"C~", "E~", "G~", "C2~"}},
      // Let go while a finger is on the screen: the key still comes up, and the finger's own key plays on.
      {{KeyDown(SDLK_f), FingerDown(5, 0)}, Set{"noteF", "noteC1"}, VoiceSet{"C~", "E~", "G~", "C2~", "F", "C"}},
      {{KeyUp(SDLK_f)}, Set{"noteC1"}, VoiceSet{"C~", "E~", "G~", "C2~", "F~", "C"}},
      {{FingerUp(5, 0)}, Set{}, VoiceSet{"C~", "E~", "G~", "C2~", "F~", "C~"}},
      // Keys off the home row play nothing.
      {{KeyDown(SDLK_l), KeyUp(SDLK_l), KeyDown(SDLK_q)}, Set{}, VoiceSet{"C~", "E~", "G~", "C2~", "F~", "C~"}},
  });
}

// The house interstitial, once it is ready, is a modal layer: nothing beneath it hears a key or a touch, and
// Escape closes it instead of quitting; then the keys play again.
TEST_F(WindowInputTest, TheFullScreenAdTakesEveryKeyAndPointerAndEscapeClosesIt) {
  SDL_Event pianoDown = MouseDown(3), pianoUp = MouseUp(3);
  pianoDown.button.y = pianoUp.button.y = 177;  // the piano's button, which asks for an interstitial
  size_t looked = 0;
  Play(
      {
          {{pianoDown, pianoUp}, Set{}, VoiceSet{}, HouseAdService::kLoadSeconds + 0.2},
          {{KeyDown(SDLK_a), FingerDown(2, 4)}, Set{}, VoiceSet{}},
          {{KeyUp(SDLK_a), FingerUp(2, 4), KeyDown(SDLK_ESCAPE), KeyUp(SDLK_ESCAPE)}, Set{}, VoiceSet{}},
          {{KeyDown(SDLK_a)}, Set{"noteC1"}, VoiceSet{"C"}},
          {{KeyUp(SDLK_a)}, Set{}, VoiceSet{"C~"}},
      },
      [&](size_t) { ++looked; }, true);
  EXPECT_EQ(looked, 5u) << "Escape on the ad closed the ad, not the app";
}

// The close button is a request: unlocked, the app quits in the frame that hears it; with the child lock on it
// only shows how to leave, and the back key held for 2 s is the way out.
TEST_F(WindowInputTest, TheCloseButtonQuitsAtOnceUnlessTheChildLockIsOn) {
  size_t looked = 0;
  Play({{{WindowEvent(SDL_WINDOWEVENT_CLOSE)}, Set{}, VoiceSet{}}}, [&](size_t) { ++looked; });
  EXPECT_EQ(looked, 0u) << "unlocked, the close button ended the run";

  looked = 0;
  bool hinted = false;
  Play(
      {
          {{WindowEvent(SDL_WINDOWEVENT_CLOSE)}, Set{}, VoiceSet{}},
          {{KeyDown(SDLK_ESCAPE)}, Set{}, VoiceSet{}},
          {{}, Set{}, VoiceSet{}, Tunelet::ChildLock::kHoldSeconds + 0.5},
      },
      [&](size_t phase) {
        ++looked;
        const Object* hint = host_->scene().Find("childLockHint");
        if (phase == 0) hinted = hint && hint->ShownInHierarchy();
      },
      false, true);
  EXPECT_TRUE(hinted) << "the locked close button told the way out";
  EXPECT_EQ(looked, 2u) << "the close request did not end the run; the 2 s hold did";
}

// The windowed run as the program starts it: the home row A..K plays C..C2 through the keyboard's Down and Up.
// Events are queued before the run starts and handled in its first batch; F12 then writes what that first frame
// shows, and Escape ends the run after it. (A quit of SDL's, a signal's, before the run would end it unbuilt.)
class WindowedKeysTest : public WindowInputTest {
 protected:
  // The picture after `events` (F12 and the close are added), as ARGB pixels.
  std::vector<uint32_t> Shown(const std::vector<SDL_Event>& events) {
    const std::filesystem::path shot =
        std::filesystem::path(TUNELET_TEST_WORK) / ("windowed-keys-" + std::to_string(getpid()) + ".png");
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);
    // The queue is there before the window opens it; the window's SDL_Quit ends both.
    EXPECT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    for (SDL_Event e : events) SDL_PushEvent(&e);
    SDL_Event f12 = KeyDown(SDLK_F12), escape = KeyDown(SDLK_ESCAPE);
    SDL_PushEvent(&f12);
    SDL_PushEvent(&escape);
    WindowOptions options;
    options.ads = false;
    options.width = kWidth;
    options.height = kHeight;
    options.snapshotFile = shot.string();
    EXPECT_EQ(Tunelet::Cli::RunWindowed(options, TUNELET_TEST_ASSETS, 1), Tunelet::Cli::kExitOk);
    SDL_Quit();
    std::vector<uint32_t> pixels;
    SDL_Surface* raw = IMG_Load(shot.c_str());
    std::filesystem::remove(shot);
    SDL_Surface* s = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    if (!s) {
      ADD_FAILURE() << "no picture: " << IMG_GetError();
      return pixels;
    }
    EXPECT_EQ(s->w, kWidth);
    EXPECT_EQ(s->h, kHeight);
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      pixels.insert(pixels.end(), row, row + s->w);
    }
    SDL_FreeSurface(s);
    return pixels;
  }

  // The keys whose pixels differ from the picture at rest in more than a tenth of their area.
  static std::set<std::string> PressedIn(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& rest) {
    std::set<std::string> pressed;
    if (shown.size() != rest.size() || shown.size() != size_t{kWidth} * kHeight) return pressed;
    for (int i = 0; i < 8; ++i) {
      int changed = 0;
      for (int y = 370; y < 780; ++y)
        for (int x = 20 + 155 * i; x < 165 + 155 * i; ++x) {
          const size_t at = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
          changed += shown[at] != rest[at];
        }
      if (changed > 145 * 410 / 10) pressed.insert(kKeys[i]);
    }
    return pressed;
  }
};

TEST_F(WindowedKeysTest, TheHomeRowPlaysTheEightKeysAndReleasesThemOnKeyUp) {
  const std::vector<uint32_t> rest = Shown({});
  const struct {
    std::vector<SDL_Event> events;
    std::set<std::string> pressed;
  } cases[] = {
      {{KeyDown(SDLK_a)}, {"noteC1"}},
      {{KeyDown(SDLK_s)}, {"noteD"}},
      {{KeyDown(SDLK_d)}, {"noteE"}},
      {{KeyDown(SDLK_f)}, {"noteF"}},
      {{KeyDown(SDLK_g)}, {"noteG"}},
      {{KeyDown(SDLK_h)}, {"noteA"}},
      {{KeyDown(SDLK_j)}, {"noteB"}},
      {{KeyDown(SDLK_k)}, {"noteC2"}},
      // A chord, less the one let go.
      {{KeyDown(SDLK_a), KeyDown(SDLK_f), KeyDown(SDLK_k), KeyUp(SDLK_f)}, {"noteC1", "noteC2"}},
      {{KeyDown(SDLK_j), KeyUp(SDLK_j)}, {}},
      // Keys off the home row play nothing.
      {{KeyDown(SDLK_l), KeyDown(SDLK_q), KeyDown(SDLK_SEMICOLON)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.events.front().key.keysym.sym) + std::string(" and ") +
                 std::to_string(c.events.size() - 1) + " more");
    EXPECT_EQ(PressedIn(Shown(c.events), rest), c.pressed);
  }
}

}  // namespace
}  // namespace Quillmark::Platform::Sdl
