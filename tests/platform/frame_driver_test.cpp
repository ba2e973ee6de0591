// The frame driver on a fake clock: time is what passed, not a step per wake-up; input arrives in order in the
// input phase; a modal layer takes everything; and the real scene rests in each of its quiet states.
#include "platform/frame_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/top_panel.hpp"
#include "data/songs_data.hpp"
#include "platform/audio/clock_sink.hpp"
#include "platform/flourish.hpp"
#include "platform/house_ads.hpp"
#include "platform/ui.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Platform {
namespace {

// A backend whose clock moves only when the driver waits: to the deadline, or to the next scripted event.
class FakeBackend final : public Backend {
 public:
  FakeBackend() : ads(true, [this] { return now; }) {}

  Services services() override { return {&settings, &app, &ads}; }
  double Now() override { return now; }
  void WaitEvents(double deadline, Host& host) override {
    deadlines.push_back(deadline);
    const double next = pending.empty() ? kNoDeadline : pending.front().time;
    const double until = std::min(deadline, next);
    if (std::isinf(until)) {
      waitedForever = true;  // nothing would ever wake it: the test's run ends here
      return;
    }
    now = std::max(now, until);
    while (!pending.empty() && pending.front().time <= now) {
      host.QueueEvent(pending.front());
      pending.pop_front();
    }
  }
  AudioSink& sound() override { return *sink_; }
  void Present(Host&) override {
    now += stallNextFrame;  // a frame that took this long
    stallNextFrame = 0;
  }
  // Renders exactly the frames' samples, so voices end when their sound does; made once the host is there.
  void Attach(Host& host) override { sink_.emplace(host.mixer()); }

  void At(double time, InputEvent e) {
    e.time = time;
    pending.push_back(std::move(e));
  }

  double now = 0;
  double stallNextFrame = 0;
  bool waitedForever = false;
  std::deque<InputEvent> pending;  // in time order
  std::vector<double> deadlines;
  CallLog calls{[] { return int64_t{0}; }};
  RecordingSettings settings{calls};
  RecordingAppServices app{calls};
  HouseAdService ads;

 private:
  std::optional<ClockSink> sink_;
};

InputEvent Event(InputEvent::Kind kind, Vec2 at = {}, std::string key = {}) {
  InputEvent e;
  e.kind = kind;
  e.position = at;
  e.key = std::move(key);
  return e;
}

// Something always in motion, so the driver paces frames instead of resting.
class Busy : public Component {
 public:
  double NextFrameWanted() const override { return kDueNow; }
};

struct Stage {
  FakeBackend backend;
  Host host{backend.services(), TUNELET_TEST_ASSETS, 1};
  bool attached = (backend.Attach(host), true);
  FrameDriver driver{host, backend};
  // Turns until the fake clock reaches `until` or the driver would wait for ever.
  void RunUntil(double until) {
    backend.waitedForever = false;
    while (backend.now < until && !backend.waitedForever) driver.Turn();
  }
};

// ---- time ----

TEST(FrameDriverTime, TheClockFollowsWhatPassedWhateverTheInputRate) {
  for (const int perSecond : {0, 100, 1000}) {
    SCOPED_TRACE(std::to_string(perSecond) + " pointer events a second");
    Stage s;
    s.host.scene().CreateObject("busy").AddComponent<Busy>();
    for (int i = 0; i < perSecond * 10; ++i)
      s.backend.At((i + 0.5) / perSecond, Event(InputEvent::Kind::MouseMove, {float(i % 1280), 400}));
    s.RunUntil(10);
    // The clock lags the wall by less than one paced frame, never runs ahead, and every event was delivered.
    EXPECT_LE(s.host.clock().time, s.backend.now + 1e-9);
    EXPECT_GE(s.host.clock().time, s.backend.now - s.driver.options().frameInterval - 1e-9);
    EXPECT_TRUE(s.backend.pending.empty());
    EXPECT_GE(s.driver.framesRun(), 10 * std::max(perSecond, 59));
  }
}

TEST(FrameDriverTime, AHitchCountsAtMostTheLongestStep) {
  Stage s;
  s.host.scene().CreateObject("busy").AddComponent<Busy>();
  s.RunUntil(1);
  s.backend.stallNextFrame = 2;  // the next frame takes two seconds
  s.driver.Turn();
  const double before = s.host.clock().time;
  s.driver.Turn();
  EXPECT_DOUBLE_EQ(s.host.clock().sinceLastFrame, s.driver.options().maxFrameStep);
  EXPECT_NEAR(s.host.clock().time - before, s.driver.options().maxFrameStep, 1e-12);
}

TEST(FrameDriverTime, ARestCountsWhole) {
  Stage s;
  s.RunUntil(10);  // nothing is due: once the sound device rests, the driver waits for an event
  ASSERT_TRUE(s.backend.waitedForever);
  s.backend.waitedForever = false;
  s.backend.now = 30;
  s.backend.At(30, Event(InputEvent::Kind::MouseMove));
  s.driver.Turn();
  EXPECT_NEAR(s.host.clock().time, 30, 1e-9) << "a chosen rest is not a hitch";
}

// ---- input ----

// Logs what reaches it: a key's pointer events, a computer key's binding, a button's click.
struct Logged {
  std::vector<std::string> log;
  std::vector<int64_t> frames;
  Object& Key(Host& host, const std::string& name, float x) {
    Object& o = host.scene().CreateObject(name);
    o.rect = Placement::Box(x, 0, 100, 100);
    o.AddComponent<Image>();
    auto& events = o.AddComponent<PointerEvents>();
    events.onDown.push_back([this, &host, name] { Add(host, name + " down"); });
    events.onUp.push_back([this, &host, name] { Add(host, name + " up"); });
    return o;
  }
  void Add(Host& host, std::string what) {
    log.push_back(std::move(what));
    frames.push_back(host.clock().frame);
  }
};

TEST(FrameDriverInput, KeysAndPointersArriveInOrderInOneInputPhase) {
  Stage s;
  Logged seen;
  Object& d = seen.Key(s.host, "D", 0);
  auto& keys = d.AddComponent<KeyBindings>();
  keys.Bind(
      "a", [&] { seen.Add(s.host, "a down"); }, [&] { seen.Add(s.host, "a up"); });
  using K = InputEvent::Kind;
  s.backend.At(0.5, Event(K::KeyDown, {}, "a"));
  s.backend.At(0.5, Event(K::MouseDown, {50, 50}));
  s.backend.At(0.5, Event(K::KeyDown, {}, "a"));  // held: not a second press
  s.backend.At(0.5, Event(K::KeyUp, {}, "a"));
  s.backend.At(0.5, Event(K::MouseUp, {50, 50}));
  s.RunUntil(1);
  EXPECT_EQ(seen.log, (std::vector<std::string>{"a down", "D down", "a up", "D up"}));
  for (int64_t f : seen.frames) EXPECT_EQ(f, seen.frames.front()) << "all in the frame after they arrived";
}

// The end of a run: what is still held goes up in a last frame that takes no time, and a run that never ran a
// frame ends without one.
TEST(FrameDriverFinish, LiftsWhatIsHeldInALastFrameThatTakesNoTime) {
  Stage s;
  Logged seen;
  Object& d = seen.Key(s.host, "D", 0);
  d.AddComponent<KeyBindings>().Bind(
      "a", [&] { seen.Add(s.host, "a down"); }, [&] { seen.Add(s.host, "a up"); });
  using K = InputEvent::Kind;
  s.backend.At(0.5, Event(K::KeyDown, {}, "a"));
  s.backend.At(0.5, Event(K::TouchBegin, {50, 50}));
  s.RunUntil(1);
  ASSERT_EQ(seen.log, (std::vector<std::string>{"a down", "D down"}));
  const Clock before = s.host.clock();
  const int64_t frames = s.driver.framesRun();
  s.driver.Finish();
  EXPECT_EQ(seen.log, (std::vector<std::string>{"a down", "D down", "D up", "a up"}));
  EXPECT_EQ(s.host.clock().frame, before.frame + 1);
  EXPECT_EQ(s.host.clock().time, before.time);
  EXPECT_EQ(s.host.clock().sinceLastFrame, 0);
  EXPECT_EQ(s.driver.framesRun(), frames + 1);

  Stage unrun;
  const int64_t unrunFrame = unrun.host.clock().frame;
  unrun.driver.Finish();
  EXPECT_EQ(unrun.host.clock().frame, unrunFrame) << "no frame ran, so none ends the run";
  EXPECT_EQ(unrun.driver.framesRun(), 0);
}

class RecordingLayer final : public ModalLayer {
 public:
  void PointerDown(const InputEvent&) override { ++downs; }
  void Back() override { ++backs; }
  int downs = 0, backs = 0;
};

TEST(FrameDriverInput, AModalLayerTakesEveryPointerAndKeyAndLiftsWhatWasHeld) {
  Stage s;
  s.host.scene().CreateObject("busy").AddComponent<Busy>();  // frames keep coming, so the times below hold
  Logged seen;
  Object& d = seen.Key(s.host, "D", 0);
  d.AddComponent<KeyBindings>().Bind(
      "a", [&] { seen.Add(s.host, "a down"); }, [&] { seen.Add(s.host, "a up"); });
  using K = InputEvent::Kind;
  s.backend.At(0.1, Event(K::KeyDown, {}, "a"));
  s.backend.At(0.1, Event(K::TouchBegin, {50, 50}));
  s.RunUntil(0.2);
  ASSERT_EQ(seen.log, (std::vector<std::string>{"a down", "D down"}));

  RecordingLayer layer;
  s.host.modals().Open(layer);
  s.RunUntil(0.3);
  EXPECT_EQ(seen.log, (std::vector<std::string>{"a down", "D down", "D up", "a up"}))
      << "what was held goes up when the layer comes, without a click";

  seen.log.clear();
  for (const InputEvent& e :
       {Event(K::KeyDown, {}, "a"), Event(K::MouseDown, {50, 50}), Event(K::MouseUp, {50, 50}),
        Event(K::TouchBegin, {50, 50}), Event(K::TouchEnd, {50, 50}), Event(K::KeyDown, {}, "escape")})
    s.backend.At(0.4, e);
  s.RunUntil(0.4);
  s.driver.Turn();
  EXPECT_TRUE(seen.log.empty()) << "nothing beneath the layer hears a thing";
  EXPECT_EQ(layer.downs, 2);
  EXPECT_EQ(layer.backs, 1);
  EXPECT_FALSE(s.host.input().BackKeyDown()) << "the back key closed the layer; the app does not see it";

  s.host.modals().Close(layer);
  s.backend.At(0.6, Event(K::KeyDown, {}, "a"));
  s.RunUntil(0.7);
  EXPECT_EQ(seen.log, std::vector<std::string>{"a down"}) << "once it is gone, keys play again";
}

// A dialog of the scene: its own buttons work as usual, and nothing beneath it hears a thing.
class SceneLayer final : public ModalLayer {
 public:
  explicit SceneLayer(const Object& root) : root_(root) {}
  const Object* Root() const override { return &root_; }
  void Back() override { ++backs; }
  int backs = 0;

 private:
  const Object& root_;
};

TEST(FrameDriverInput, ADialogsOwnControlsWorkAndNothingBeneathHearsAThing) {
  Stage s;
  s.host.scene().CreateObject("busy").AddComponent<Busy>();
  Logged seen;
  seen.Key(s.host, "beneath", 0);
  Object& dialog = s.host.scene().CreateObject("dialog");
  dialog.rect = Placement::Box(200, 0, 300, 300);
  Object& ok = seen.Key(s.host, "ok", 0);
  ok.SetParent(&dialog);
  ok.AddComponent<Button>().onClick.push_back([&] { seen.Add(s.host, "ok clicked"); });
  SceneLayer layer(dialog);
  s.host.modals().Open(layer);
  using K = InputEvent::Kind;
  for (const InputEvent& e :
       {Event(K::MouseDown, {50, 50}), Event(K::MouseUp, {50, 50}), Event(K::TouchBegin, {250, 50}),
        Event(K::TouchEnd, {250, 50}), Event(K::KeyDown, {}, "back")})
    s.backend.At(0.1, e);
  s.RunUntil(0.2);
  EXPECT_EQ(seen.log, (std::vector<std::string>{"ok down", "ok up", "ok clicked"}));
  EXPECT_EQ(layer.backs, 1);
}

TEST(FrameDriverInput, TheHouseInterstitialIsAModalLayerThatTheBackKeyCloses) {
  Stage s;
  s.host.scene().CreateObject("busy").AddComponent<Busy>();
  s.backend.ads.Attach(s.host.modals());
  Logged seen;
  seen.Key(s.host, "D", 0);
  s.RunUntil(HouseAdService::kLoadSeconds + 0.1);
  ASSERT_TRUE(s.backend.ads.IsInterstitialReady());
  s.backend.ads.ShowInterstitial();
  ASSERT_EQ(s.host.modals().Top(), &s.backend.ads);
  const double t = s.backend.now;
  s.backend.At(t + 0.1, Event(InputEvent::Kind::MouseDown, {50, 50}));
  s.backend.At(t + 0.1, Event(InputEvent::Kind::MouseUp, {50, 50}));
  s.backend.At(t + 0.1, Event(InputEvent::Kind::KeyDown, {}, "escape"));
  s.RunUntil(t + 0.2);
  EXPECT_TRUE(seen.log.empty());
  EXPECT_FALSE(s.backend.ads.interstitialShown());
  EXPECT_FALSE(s.backend.app.quitRequested()) << "Escape closes the ad instead of quitting";
  EXPECT_EQ(s.host.modals().Top(), nullptr);
  EXPECT_FALSE(s.backend.ads.consent()) << "never asked";
  s.backend.ads.RevokeConsent();
  EXPECT_EQ(s.backend.ads.consent(), false);
}

// ---- rest ----

// The real scene on the fake clock: in each quiet state the driver sleeps until an event, running no frames.
class FrameDriverRest : public ::testing::Test {
 protected:
  FrameDriverRest() {
    Tunelet::Data::SongsData::CurrentSong = nullptr;
    refs = Tunelet::BuildScene(stage.host);
  }
  Vec2 At(const std::string& name) { return stage.host.scene().Find(name)->WorldRect().Centre(); }
  void Click(double t, const std::string& name) {
    stage.backend.At(t, Event(InputEvent::Kind::MouseDown, At(name)));
    stage.backend.At(t + 0.05, Event(InputEvent::Kind::MouseUp, At(name)));
  }
  // Frames run between `from` and `from + seconds` with no input in between; the state must have settled by `from`.
  int64_t FramesWhileQuiet(double from, double seconds) {
    stage.RunUntil(from);
    const int64_t before = stage.driver.framesRun();
    stage.RunUntil(from + seconds);
    return stage.driver.framesRun() - before;
  }
  Stage stage;
  Tunelet::SceneRefs refs;
};

TEST_F(FrameDriverRest, TheStartScreenRestsUntilTheBannerAndThenForGood) {
  stage.RunUntil(4);
  EXPECT_NEAR(stage.backend.deadlines.back(), 5, 0.05) << "asleep until the banner is due";
  EXPECT_EQ(FramesWhileQuiet(6, 60), 0);
  EXPECT_TRUE(stage.backend.waitedForever);
  EXPECT_TRUE(stage.driver.audioResting());
}

TEST_F(FrameDriverRest, FreestyleRestsOnceANoteHasFaded) {
  Click(6, "noteE");
  EXPECT_EQ(FramesWhileQuiet(9, 60), 0);
  EXPECT_TRUE(stage.backend.waitedForever);
}

// The lit key beats a few times while it waits, at the pulse's own slow pace and never at the window's full
// frame rate; then it stays lit and still, and the app rests until a key is pressed.
TEST_F(FrameDriverRest, LearnATuneWaitingForTheFirstKeyBeatsAFewTimesThenRests) {
  Click(6, "songplayBtn");
  Click(7, "ButtonTwinkleStar");
  const double beats = Tunelet::UI::PanelNotes::kLitKeyPulses * Flourish::kPulsePeriod;
  const int64_t frames = FramesWhileQuiet(8, beats + 2);
  EXPECT_EQ(refs.panelSongs->SongPlayptr, 1) << "the first note is lit and waits";
  const double pace = 1 / Flourish::kPulseFrameInterval;
  EXPECT_LE(frames, static_cast<int64_t>((beats + 1) * pace * 1.05)) << "never the window's full frame rate";
  EXPECT_GE(frames, static_cast<int64_t>((beats - 1) * pace * 0.9)) << "the beats are drawn";
  EXPECT_EQ(FramesWhileQuiet(stage.backend.now + 1, 60), 0) << "after its beats the waiting tune rests";
  EXPECT_TRUE(stage.backend.waitedForever);
}

TEST_F(FrameDriverRest, AFinishedTuneRestsOnceItsEndIsWritten) {
  Click(6, "songplayBtn");
  Click(7, "ButtonHappyBirthday");
  const auto& song = Tunelet::Data::SongsData::happyBirthday;
  stage.RunUntil(8);
  for (const std::string& note : song) {
    // Each press after the clock has come to rest where the one before left it.
    const double t = stage.backend.now + 0.1;
    Click(t, "note" + std::string(Tunelet::UI::PanelNotes::KeyFor(note)->stem));
    stage.RunUntil(t + 0.15);
  }
  ASSERT_EQ(refs.panelSongs->SongPlayptr, static_cast<int32_t>(song.size()));
  EXPECT_EQ(FramesWhileQuiet(stage.backend.now + 3, 60), 0);
  EXPECT_EQ(refs.topPanel->statusText->text, "Learn A tune") << "the end was written before the rest";
}

}  // namespace
}  // namespace Quillmark::Platform
