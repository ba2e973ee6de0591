// The device sink's rest and failures, on a fake device whose opening, loss and rests the test decides: what each
// state does after a frame, on Rest and on Wake (the table in device_sink.hpp), what it says, and that the mix
// goes on, silently, while the device is missing.
#include "platform/audio/device_sink.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/clock_sink.hpp"
#include "test_support.hpp"

namespace {

using namespace Quillmark::Platform;
using State = DeviceSink::State;

// A device whose every call is recorded; it renders nothing itself (the tests render for it when they need to).
struct FakeDevice final : SoundDevice {
  struct Shared {
    bool opens = true;     // the next Open succeeds
    bool lost = false;     // Lost() says so
    bool canQuiet = true;  // offers a quiet rest, and takes it as its best
    std::vector<std::string> calls;
    bool open = false;
  };
  explicit FakeDevice(Shared& s) : s_(s) {}
  bool Open(std::string* error) override {
    s_.calls.push_back("open");
    if (!s_.opens) {
      *error = "no server";
      return false;
    }
    s_.open = true;
    s_.lost = false;
    return true;
  }
  void Close() override {
    s_.calls.push_back("close");
    s_.open = false;
  }
  bool Lost(std::string* why) override {
    if (s_.lost) *why = "the server stopped";
    return s_.lost;
  }
  bool CanRest(AudioRest how) const override {
    return (s_.canQuiet && how == AudioRest::Quiet) || EveryDeviceCan(how);
  }
  AudioRest BestRest() const override { return s_.canQuiet ? AudioRest::Quiet : AudioRest::Close; }
  void SetResting(AudioRest how, bool resting) override {
    s_.calls.push_back(std::string(resting ? "rest " : "wake ") + (how == AudioRest::Quiet ? "quiet" : "pause"));
  }
  Shared& s_;
};

class DeviceSinkTest : public ::testing::Test {
 protected:
  DeviceSink& Make(AudioRest rest = AudioRest::Auto) {
    sink_.emplace("fake", mixer, std::make_unique<FakeDevice>(device), rest,
                  [this](const std::string& line) { lines.push_back(line); });
    return *sink_;
  }
  // One frame `step` seconds after the last, on the frames' clock and the backend's alike.
  void Frame(bool sounding, double step = 1.0 / 60) {
    t += step;
    sink_->AfterFrame({t, t, sounding});
    mixer.Collect();
  }
  std::vector<std::string> TakeCalls() { return std::exchange(device.calls, {}); }

  Mixer mixer;
  FakeDevice::Shared device;
  std::vector<std::string> lines;
  double t = 0;

 private:
  std::optional<DeviceSink> sink_;
};

TEST_F(DeviceSinkTest, RestsTheDevicesOwnWayUnlessAnotherThatItCanIsAskedFor) {
  struct Case {
    bool canQuiet;
    AudioRest asked;
    AudioRest rests;
    std::vector<std::string> onRest, onWake;
  };
  const Case cases[] = {
      {true, AudioRest::Auto, AudioRest::Quiet, {"rest quiet"}, {"wake quiet"}},
      {true, AudioRest::Close, AudioRest::Close, {"close"}, {"open"}},
      {true, AudioRest::Keep, AudioRest::Keep, {}, {}},
      {false, AudioRest::Auto, AudioRest::Close, {"close"}, {"open"}},
      {false, AudioRest::Quiet, AudioRest::Close, {"close"}, {"open"}},  // a rest it cannot do: its own
      {false, AudioRest::Pause, AudioRest::Close, {"close"}, {"open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.asked));
    device = {};
    device.canQuiet = c.canQuiet;
    DeviceSink& sink = Make(c.asked);
    EXPECT_EQ(sink.rest(), c.rests);
    EXPECT_EQ(sink.state(), State::Playing);
    TakeCalls();
    sink.Rest();
    EXPECT_EQ(sink.state(), State::Resting);
    EXPECT_EQ(TakeCalls(), c.onRest);
    sink.Rest();  // again: nothing more
    EXPECT_TRUE(TakeCalls().empty());
    sink.Wake();
    EXPECT_EQ(sink.state(), State::Playing);
    EXPECT_EQ(TakeCalls(), c.onWake);
    EXPECT_TRUE(lines.empty());
  }
}

// No sound at start: the mix goes on at the clock's pace, so a note still ends; while something sounds the device
// is tried once a second, and the first try that works is used at once, with the note from its start.
TEST_F(DeviceSinkTest, WithoutADeviceTheMixGoesOnAndANoteTriesAgainOnceASecond) {
  device.opens = false;
  DeviceSink& sink = Make();
  EXPECT_EQ(sink.state(), State::Missing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "tunelet: no sound (no server); playing silently, trying again at the next note");
  TakeCalls();

  // A 0.1 s note (six frames) ends on the clock, heard or not.
  const auto id = mixer.Play(tunelet_audio_test::ConstantClip(1, 4800, 1000), 1, false);
  for (int i = 0; i < 5; ++i) Frame(true);
  EXPECT_TRUE(mixer.IsPlaying(id));
  for (int i = 0; i < 2; ++i) Frame(true);
  EXPECT_FALSE(mixer.IsPlaying(id)) << "rendered at the clock's pace while missing";

  // Rest and wake mean nothing while missing; quiet frames try nothing.
  sink.Rest();
  sink.Wake();
  for (int i = 0; i < 125; ++i) Frame(false);
  EXPECT_TRUE(TakeCalls().empty());

  // Sounding frames try at most once a second.
  for (int i = 0; i < 150; ++i) Frame(true);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"open", "open", "open"}));
  EXPECT_EQ(lines.size(), 1u) << "a retry that fails says nothing";

  device.opens = true;
  const auto note = mixer.Play(tunelet_audio_test::ConstantClip(1, 48000, 1000), 1, false);
  for (int i = 0; i < 61 && sink.state() == State::Missing; ++i) Frame(true);
  EXPECT_EQ(sink.state(), State::Playing);
  EXPECT_EQ(lines.back(), "tunelet: sound is back");
  // The device plays the note from where it stands: the frames before the reopen rendered it silently, the
  // reopen's frame did not.
  std::vector<float> block(2 * 16);
  mixer.Render(block.data(), 16);
  EXPECT_GT(block[0], 0.0f);
  Frame(true);
  EXPECT_TRUE(mixer.IsPlaying(note)) << "nothing renders on the main thread once the device plays";
}

// A server that dies while playing or resting: the sink closes the device, says so once, plays on silently, and
// takes the server back within a second of sound once it returns.
TEST_F(DeviceSinkTest, ALostDeviceIsLetGoOfAndTakenBackWhenItReturns) {
  for (const bool resting : {false, true}) {
    SCOPED_TRACE(resting ? "lost while resting" : "lost while playing");
    device = {};
    lines.clear();
    DeviceSink& sink = Make();
    Frame(false);
    if (resting) sink.Rest();
    TakeCalls();
    device.lost = true;
    device.opens = false;
    Frame(false);
    EXPECT_EQ(sink.state(), State::Missing);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"close"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "tunelet: the sound went away (the server stopped); playing silently, trying again at the next note");
    sink.Wake();  // the driver wakes it at the next note: nothing to wake
    for (int i = 0; i < 90; ++i) Frame(true);
    device.opens = true;
    const double back = t;
    while (sink.state() == State::Missing && t - back < 2) Frame(true);
    EXPECT_EQ(sink.state(), State::Playing);
    EXPECT_LE(t - back, DeviceSink::kRetrySeconds + 0.02);
    EXPECT_EQ(lines.back(), "tunelet: sound is back");
  }
}

TEST_F(DeviceSinkTest, ADeviceThatWillNotReopenAfterAClosedRestIsMissing) {
  device.canQuiet = false;
  DeviceSink& sink = Make();
  sink.Rest();
  device.opens = false;
  sink.Wake();
  EXPECT_EQ(sink.state(), State::Missing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(
      lines[0],
      "tunelet: the sound cannot be opened again (no server); playing silently, trying again at the next note");
}

}  // namespace
