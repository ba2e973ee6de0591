/*
 * Runs short scripts through a Runner that writes to in-memory streams, then checks the exit
 * status, the exact error text, the dump read back as JSON and the state the runner is left in.
 * RunText builds the runner, lets an optional setup change the scene or the services, and runs the
 * script through Outcome::More, which a test can call again to continue the same run. The frame
 * number is -1 until a frame has run, so frames 1 ends on frame 0, and the expected frame numbers
 * count from there. Tests that need files work in a scratch directory and remove it at the end.
 */
#include "cli/runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "automation/dump.hpp"
#include "json_value.hpp"
#include "kit/fairlens/reflection.hpp"
#include "kit/noticard/noticard_view.hpp"
#include "platform/animator.hpp"
#include "platform/ui.hpp"
#include "start_up_calls.hpp"

namespace Quillmark::Tunelet::Cli {
namespace {

namespace fs = std::filesystem;
using TestSupport::Json;

// Keeps a finished run alive for inspection. `code` is the status of the script given to RunText;
// later scripts report theirs through the return value of More.
struct Outcome {
  int code = -1;
  std::string out, err;
  // The runner is built on references to these streams. Behind pointers they keep their addresses
  // when an Outcome is moved, and being declared before the runner they are destroyed after it.
  std::unique_ptr<std::ostringstream> outStream = std::make_unique<std::ostringstream>(),
                                      errStream = std::make_unique<std::ostringstream>();
  std::unique_ptr<Runner> runner;  // kept for a look at the state the run left
  int64_t frame() const { return runner->headless().host().clock().frame; }

  // Runs more of a script on the same runner: its status; `out` and `err` get what it adds.
  int More(const std::string& text) {
    // A parse error is recorded as a test failure, but the parsed script is still run. str()
    // returns the whole stream, so after a second call `out` and `err` also hold what earlier
    // scripts wrote; a test that parses `out` as one document must have dumped only once.
    const ParseResult parsed = ParseScript(text, "t.txt");
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    const int status = runner->Run(parsed.script);
    out = outStream->str();
    err = errStream->str();
    return status;
  }
};

// `setup` sees the runner after the scene is built and before the script runs.
Outcome RunText(const std::string& text, RunOptions options = {},
                const std::function<void(Runner&)>& setup = nullptr) {
  // A test that sets other options can leave the assets path empty and still get the directory the
  // build passes in as a macro.
  if (options.assets.empty()) options.assets = TUNELET_ASSETS_DIR;
  Outcome o;
  o.runner = std::make_unique<Runner>(options, *o.outStream, *o.errStream);
  if (setup) setup(*o.runner);
  o.code = o.More(text);
  return o;
}

// The suite, the test name and the process id keep tests apart when they run in parallel
// processes. Process ids are reused, so whatever an earlier run left under the same name is
// deleted first. Removing the directory afterwards is up to the test.
fs::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::temp_directory_path() / ("tunelet_cli_" + std::string(info->test_suite_name()) + "_" +
                                              info->name() + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// nullopt wherever the count would not fit kMaxFramesFor or an input is not a finite, non-negative number: the
// conversion to a count must never see an out-of-range double.
TEST(FramesFor, CountsTheFewestFramesThatCoverTheTime) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // A part of a frame counts as a whole one, so 0.001 s by 1 s takes one frame, but rounding in
  // the division must not add one: 0.05 s by 1/60 s is 3, not 4. 50,000,000 s by 0.5 s lands
  // exactly on kMaxFramesFor, and half a second more is one frame too many. Zero seconds needs no
  // frames even with a zero step, while a positive time with a zero step has no answer.
  const struct {
    double seconds, step;
    std::optional<int64_t> frames;
  } cases[] = {
      {1, 1.0 / 60, 60},
      {5, 1.0 / 60, 300},
      {0.05, 1.0 / 60, 3},
      {0.5, 0.1, 5},
      {0.001, 1, 1},
      {0, 1.0 / 60, 0},
      {10, 0.25, 40},
      {kMaxWaitSeconds, 0.0001, 36'000'000},  // the longest wait at the smallest step
      {10, 0.0001, 100'000},                  // the default run at the smallest step
      {50'000'000, 0.5, kMaxFramesFor},
      {50'000'000.5, 0.5, std::nullopt},
      {1e18, 1.0 / 60, std::nullopt},
      {1e300, 1e-300, std::nullopt},
      {kInf, 1, std::nullopt},
      {kNaN, 1, std::nullopt},
      {1, kNaN, std::nullopt},
      {1, kInf, std::nullopt},
      {1, 0, std::nullopt},
      {0, 0, 0},
      {-1, 1, std::nullopt},
      {1, -1, std::nullopt},
      {1e-6, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FramesFor(c.seconds, c.step), c.frames) << c.seconds << " s by " << c.step;
}

// A missing method is the kit's one line and the script goes on; a found one runs, private or not.
TEST(Runner, InvokeCallsARegisteredMethodByName) {
  Outcome o = RunText(
      "invoke platformHelper Polish\n"
      "invoke platformHelper SettingsChanged\n"
      "frames 1\n"
      "expect gameMode Freestyle\n");
  EXPECT_EQ(o.code, kExitOk) << o.err;
  EXPECT_EQ(o.err, "Method 'Polish' not found in PlatformHelper\n");
  // The effect is read by field name through the same registry that resolves the method. The
  // script has run a frame by then, so the flag must also outlast that frame.
  const Kit::Fairlens::TypeInfo* type = Kit::Fairlens::Registry::Find("PlatformHelper");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->FindField("mustUpdatePlayerSettings")->get(o.runner->refs().platformHelper.get()),
            Kit::Fairlens::Value(true));
  EXPECT_EQ(o.frame(), 0);
}

TEST(Runner, InvokeNeedsAnObjectWithAnInspectableComponent) {
  // The object is looked up before its component, so the two failures have different messages:
  // nowhere does not exist, while noteC1 does and gets as far as the component check.
  const struct {
    const char* script;
    const char* err;
  } cases[] = {
      {"invoke nowhere SettingsChanged\n", "t.txt:1: invoke: unknown object 'nowhere'\n"},
      {"frames 1\ninvoke noteC1 SettingsChanged\n", "t.txt:2: invoke: no inspectable component on 'noteC1'\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunText(c.script);
    EXPECT_EQ(o.code, kExitBadInput) << c.script;
    EXPECT_EQ(o.err, c.err);
  }
}

TEST(Runner, ClickingAKeyPlaysItsNoteOnThePiano) {
  // click runs a frame of its own, frame 1 here, which delivers the down and leaves the up queued.
  // The dump comes before the next frame, so it shows the voice playing and reports frame 1. The
  // last frame delivers the up and brings the normal sprite back.
  const Outcome o = RunText(
      "frames 1\n"
      "click noteC1\n"
      "expect-sprite noteC1 spNoteC1down   # the up waits for the next frame\n"
      "expect-voices 1 C\n"
      "dump\n"
      "frames 1\n"
      "expect-sprite noteC1 spNoteC1\n");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const Json dump = Json::Parse(o.out);
  EXPECT_EQ(dump["frame"].number, 1);
  EXPECT_EQ(dump["instrumentSelected"].string, "Piano");
  ASSERT_EQ(dump["voices"].size(), 1u);
  const Json& voice = dump["voices"][0];
  EXPECT_EQ(voice["name"].string, "C");
  EXPECT_EQ(voice["clip"].string, "Audio/Instruments/pianoc");
  EXPECT_TRUE(voice["playing"].boolean);
  EXPECT_EQ(voice["volume"].number, 1);
}

TEST(Runner, EveryKeyShowsPressedWhileDownAndNormalAfter) {
  const struct {
    std::string key, note, sprite;
  } keys[] = {{"noteC1", "C", "spNoteC1"}, {"noteD", "D", "spNoteD"},   {"noteE", "E", "spNoteE"},
              {"noteF", "F", "spNoteF"},   {"noteG", "G", "spNoteG"},   {"noteA", "A", "spNoteA"},
              {"noteB", "B", "spNoteB"},   {"noteC2", "C2", "spNoteC2"}};
  for (const auto& k : keys) {
    const std::string& key = k.key;
    const std::string& sprite = k.sprite;
    // The first voice check counts voices named after the note and the second counts all of them,
    // so together they show that this note sounds and no other does. A new runner for each key
    // keeps voices from earlier keys out of the second count.
    const Outcome o = RunText("frames 1\ndown " + key + "\nframes 1\nexpect-sprite " + key + " " + sprite +
                              "down\nexpect-voices 1 " + k.note + "\nexpect-voices 1\nup " + key +
                              "\nframes 1\nexpect-sprite " + key + " " + sprite + "\n");
    EXPECT_EQ(o.code, 0) << key << ": " << o.err;
  }
}

// `err` is compared whole, newline included, so the line number in it also shows which command
// stopped the script.
struct FailCase {
  std::string script;
  std::string err;
};

TEST(Runner, StopsAtTheFirstFailedExpectationWithWhatWasExpectedAndFound) {
  // The cases cover the wording as well as the check. Quotes inside a text are escaped in the
  // message, expect-text with nothing after the name expects an empty text, and an object without
  // a label or image is told apart from one showing something else. Counts use the singular only
  // for 1: 1 voice, but 0 voices.
  const FailCase cases[] = {
      {"frames 1\nexpect gameMode SongPlay\n", "t.txt:2: expected gameMode SongPlay, got Freestyle\n"},
      {"frames 1\nexpect instrumentSelected Flute\n", "t.txt:2: expected instrumentSelected Flute, got Piano\n"},
      {"frames 1\nexpect SongPlayptr 3\n", "t.txt:2: expected SongPlayptr 3, got 0\n"},
      {"frames 1\nexpect stepthru false\n", "t.txt:2: expected stepthru false, got true\n"},
      {"frames 1\nexpect songPlayStatus playing\n", "t.txt:2: expected songPlayStatus playing, got stopped\n"},
      {"frames 1\nexpect-text statusText Say \"hi\"\n",
       "t.txt:2: expected text \"Say \\\"hi\\\"\" on statusText, got \"Freestyle Piano\"\n"},
      {"frames 1\nexpect-text statusText\n",
       "t.txt:2: expected text \"\" on statusText, got \"Freestyle Piano\"\n"},
      {"expect-text notesContainer x\n", "t.txt:1: expected text \"x\" on notesContainer, got no text label\n"},
      {"frames 1\nexpect-sprite noteC1 spNoteC1down\n",
       "t.txt:2: expected sprite spNoteC1down on noteC1, got spNoteC1\n"},
      {"expect-sprite statusText none\n", "t.txt:1: expected sprite none on statusText, got no image\n"},
      {"expect-voices 1\n", "t.txt:1: expected 1 voice, got 0\n"},
      {"click noteD\nexpect-voices 2 D\n", "t.txt:2: expected 2 voices named D, got 1\n"},
      {"click noteD\nexpect-voices 0 D\n", "t.txt:2: expected 0 voices named D, got 1\n"},
      {"answer 12\n", "t.txt:1: expected a dialog button reading 12, got no dialog\n"},
  };
  for (const auto& c : cases) {
    // The added lines show that nothing runs after a failure: 50 more frames would carry the frame
    // number well past 10, and the dump would leave text in `out`.
    const Outcome o = RunText(c.script + "frames 50\ndump\n");
    EXPECT_EQ(o.code, 1) << c.script;
    EXPECT_EQ(o.err, c.err) << c.script;
    EXPECT_EQ(o.out, "") << c.script << ": ran on past the failure";
    EXPECT_LT(o.frame(), 10) << c.script;
  }
}

TEST(Runner, ChecksObjectNamesWhenTheLineRuns) {
  const FailCase cases[] = {
      {"frames 2\nclick nowhere\n", "t.txt:2: click: unknown object 'nowhere'\n"},
      {"move Canvas/panelNotes/noteH\n", "t.txt:1: move: unknown object 'Canvas/panelNotes/noteH'\n"},
      {"down ghost\n", "t.txt:1: down: unknown object 'ghost'\n"},
      {"up ghost\n", "t.txt:1: up: unknown object 'ghost'\n"},
      {"touch 1 ghost\n", "t.txt:1: touch: unknown object 'ghost'\n"},
      {"expect-text ghost hi\n", "t.txt:1: expect-text: unknown object 'ghost'\n"},
      {"expect-sprite ghost none\n", "t.txt:1: expect-sprite: unknown object 'ghost'\n"},
      // Voices are objects named after their note: there only while they sound.
      {"frames 1\nexpect-voices 0\nexpect-text C x\n", "t.txt:3: expect-text: unknown object 'C'\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunText(c.script + "dump\n");
    // A line that cannot be carried out ends with status 2, an expectation that does not hold with
    // status 1. A calling script can tell a broken test script from a failed check by this.
    EXPECT_EQ(o.code, 2) << c.script;
    EXPECT_EQ(o.err, c.err) << c.script;
    EXPECT_EQ(o.out, "") << c.script;
  }
  // The same name resolves once the object exists.
  {
    // The click's own frame starts the note, so an object named C now exists. The lookup succeeds
    // and the command fails as an expectation instead, with status 1.
    const Outcome later = RunText("click noteC1\nexpect-sprite C none\n");
    EXPECT_EQ(later.code, 1);
    EXPECT_EQ(later.err, "t.txt:2: expected sprite none on C, got no image\n");
  }
  // The commands before the bad name did run.
  EXPECT_EQ(RunText("frames 2\nclick nowhere\n").frame(), 1);
}

TEST(Runner, DeliversQueuedEventsTogetherInTheNextFrame) {
  // down and up only queue an event, and the next frame delivers whatever is waiting, in order.
  // Frame 0 delivers the down on B. The up on B and the down on C1 then wait together, which is
  // why B still shows pressed, and frame 1 delivers both. The voice of B goes on sounding after
  // its key is released, so both notes are counted at the end.
  const Outcome o = RunText(
      "down noteB\n"
      "expect-voices 0          # queued, not delivered\n"
      "frames 1\n"
      "expect-voices 1 B\n"
      "up noteB\n"
      "down noteC1\n"
      "expect-sprite noteB spNoteBdown\n"
      "frames 1\n"
      // The up on B came first: had the down on C come first, the held button would have ignored it.
      "expect-sprite noteB spNoteB\n"
      "expect-sprite noteC1 spNoteC1down\n"
      "expect-voices 1 C\n"
      "expect-voices 1 B\n");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.frame(), 1) << "nothing was left queued, so no extra frame";
}

TEST(Runner, EventsStillQueuedAtTheEndGetOneMoreFrame) {
  // frames 3 ends on frame 2. A queued down needs one more frame, 3. A click uses frame 3 for its
  // down and leaves the up for frame 4. An expectation queues nothing, so the run stays on frame
  // 2.
  const struct {
    const char* script;
    int64_t lastFrame;
    const char* spriteAfter;
  } cases[] = {
      {"frames 3\ndown noteE\n", 3, "spNoteEdown"},
      {"frames 3\nclick noteE\n", 4, "spNoteE"},  // the click's own frame, then the one that delivers its up
      {"frames 3\nexpect gameMode Freestyle\n", 2, "spNoteE"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunText(c.script);
    ASSERT_EQ(o.code, 0) << c.script << o.err;
    EXPECT_EQ(o.frame(), c.lastFrame) << c.script;
    // The extra frame runs after the last line of the script, where no expect-sprite could see it,
    // so the sprite is read from the scene itself.
    const auto* image = o.runner->headless().host().scene().Find("noteE")->GetComponent<Platform::Image>();
    EXPECT_EQ(image->SpriteName(), c.spriteAfter) << c.script;
  }
}

TEST(Runner, TouchSlidesAFingerAcrossKeysAndLiftReleasesIt) {
  // The number names the finger. A second touch with the same number moves that finger: C1 is
  // released and D pressed in the same frame, while the voice of C goes on sounding. Another
  // number is another finger, so pressing G leaves D held, and lifting finger 1 releases D but not
  // G.
  const Outcome o = RunText(
      "touch 1 noteC1\n"
      "frames 1\n"
      "expect-sprite noteC1 spNoteC1down\n"
      "touch 1 noteD\n"
      "frames 1\n"
      "expect-sprite noteC1 spNoteC1\n"
      "expect-sprite noteD spNoteDdown\n"
      "expect-voices 1 C\n"
      "expect-voices 1 D\n"
      "touch 2 noteG\n"
      "frames 1\n"
      "expect-sprite noteD spNoteDdown\n"
      "expect-sprite noteG spNoteGdown\n"
      "lift 1\n"
      "frames 1\n"
      "expect-sprite noteD spNoteD\n"
      "expect-sprite noteG spNoteGdown\n"
      "lift 2\n"
      "lift 7   # never down: nothing happens\n"
      "frames 1\n"
      "expect-sprite noteG spNoteG\n");
  EXPECT_EQ(o.code, 0) << o.err;
}

TEST(Runner, BackKeyQuitsAfterTheFrameItArrivesIn) {
  for (const char* press : {"back", "key escape", "key back"}) {
    // The two frames end on frame 1 and the press arrives in frame 2, the first of the hundred
    // asked for. The app quits once that frame is done, so the other frames, an expectation that
    // would fail and the dump are all skipped, and the status is still 0.
    const Outcome o = RunText(std::string("frames 2\n") + press +
                              "\nframes 100\n"
                              "expect gameMode Random   # never checked: the app is gone\n"
                              "dump\n");
    EXPECT_EQ(o.code, 0) << press << ": " << o.err;
    EXPECT_EQ(o.out, "") << press;
    EXPECT_EQ(o.frame(), 2) << press;
    EXPECT_TRUE(o.runner->quit()) << press;
    const auto& calls = o.runner->headless().calls().records();
    ASSERT_FALSE(calls.empty());
    // Quit is logged in the frame that delivered the key and nothing is logged after it, so no
    // service is used once the app has asked to leave.
    EXPECT_EQ(calls.back().frame, 2);
    EXPECT_EQ(calls.back().service, "app");
    EXPECT_EQ(calls.back().call, "Quit");
  }
  // Any other key leaves the app running.
  EXPECT_EQ(RunText("key space\nframes 5\n").frame(), 4);
}

// The home row is the scene's: a tapped key plays its note through the input phase and is not left held.
TEST(Runner, AKeyTapPlaysTheHomeRowAndLetsGo) {
  // The sprite is already back to normal after the frame that delivered the tap, unlike a click,
  // whose up needs a further frame. Two taps of k in one frame start two C2 voices, so repeated
  // taps are not merged into one. The two-second wait outlasts the notes.
  const Outcome o = RunText(
      "key a\nframes 1\n"
      "expect-voices 1 C\n"
      "expect-sprite noteC1 spNoteC1\n"
      "key k\nkey k\nframes 1\n"
      "expect-voices 2 C2\n"
      "wait 2\n"
      "expect-voices 0\n");
  EXPECT_EQ(o.code, 0) << o.err;
}

TEST(Runner, DumpListsTheServiceCallsWithTheirFrames) {
  // The wait runs past the point where the banner is asked for, so the log holds delayed calls as
  // well as those of the first frame.
  const Outcome o = RunText("wait 5.1\ndump\n");
  ASSERT_EQ(o.code, 0) << o.err;
  const Json calls = Json::Parse(o.out)["calls"];
  const auto& records = o.runner->headless().calls().records();
  ASSERT_EQ(calls.size(), records.size());
  // The dump must match the log entry by entry, in order. Arguments are logged as text, so they
  // are read back as JSON strings even where they look like numbers.
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(calls[i]["frame"].number, records[i].frame);
    EXPECT_EQ(calls[i]["service"].string, records[i].service);
    EXPECT_EQ(calls[i]["call"].string, records[i].call);
    ASSERT_EQ(calls[i]["args"].size(), records[i].args.size());
    for (size_t a = 0; a < records[i].args.size(); ++a) EXPECT_EQ(calls[i]["args"][a].string, records[i].args[a]);
  }
  TestSupport::ExpectStartUpCalls(calls);
}

TEST(Runner, DumpDescribesEveryObjectInSceneOrder) {
  // The first dump runs before any frame, hence frame -1 and time 0. After it come frame 0, the
  // click's frame 1 and then frame 2. Frame 0 is at time 0, so frame 2 is at 2/60 s.
  const Outcome o = RunText("dump\nframes 1\nclick noteA\nframes 1\ndump\n");
  ASSERT_EQ(o.code, 0) << o.err;
  // Two documents, one after the other: split at the closing brace that starts a line.
  const size_t split = o.out.find("\n}\n") + 3;
  const Json before = Json::Parse(o.out.substr(0, split));
  const Json after = Json::Parse(o.out.substr(split));
  EXPECT_EQ(before["frame"].number, -1);
  EXPECT_EQ(before["time"].number, 0);
  EXPECT_EQ(after["frame"].number, 2);
  EXPECT_NEAR(after["time"].number, 2.0 / 60, 1e-6);
  EXPECT_EQ(after["status"].string, "Freestyle Piano");
  EXPECT_EQ(after["gameMode"].string, "Freestyle");
  EXPECT_EQ(after["song"]["status"].string, "stopped");
  EXPECT_EQ(after["song"]["ptr"].number, 0);
  EXPECT_TRUE(after["song"]["stepthru"].boolean);
  EXPECT_TRUE(after["song"]["current"].IsNull());

  Platform::Scene& scene = o.runner->headless().host().scene();
  // Walks the scene separately to get the order the dump must follow. Entries are matched by
  // index, so the sizes are asserted before the loop.
  std::vector<Platform::Object*> inOrder;
  scene.ForEachObject([&](Platform::Object& obj, int) { inOrder.push_back(&obj); });
  const Json& objects = after["objects"];
  ASSERT_EQ(objects.size(), inOrder.size());
  for (size_t i = 0; i < inOrder.size(); ++i) {
    const Platform::Object& obj = *inOrder[i];
    const Json& d = objects[i];
    EXPECT_EQ(d["name"].string, obj.name());
    EXPECT_EQ(d["path"].string, Automation::ObjectPath(obj));
    EXPECT_EQ(d["active"].boolean, obj.ShownInHierarchy()) << d["path"].string;
    const auto* image = obj.GetComponent<Platform::Image>();
    // An image with no sprite set is dumped as null, just like an object with no image.
    if (image && image->sprite)
      EXPECT_EQ(d["sprite"].string, image->sprite->name);
    else
      EXPECT_TRUE(d["sprite"].IsNull()) << d["path"].string;
    const auto* text = obj.GetComponent<Platform::Text>();
    if (text)
      EXPECT_EQ(d["text"].string, text->text);
    else
      EXPECT_TRUE(d["text"].IsNull()) << d["path"].string;
    // In window pixels: the banner's strip is kept, so the surface is drawn a little smaller than the window.
    const Platform::Rect r = o.runner->Frame().layout.ToWindow(obj.WorldRect());
    ASSERT_EQ(d["rect"].size(), 4u);
    EXPECT_NEAR(d["rect"][0].number, r.x, 1e-2);
    EXPECT_NEAR(d["rect"][1].number, r.y, 1e-2);
    EXPECT_NEAR(d["rect"][2].number, r.w, 1e-2);
    EXPECT_NEAR(d["rect"][3].number, r.h, 1e-2);
  }
  // The path leads back to the object (the first of its name may be another one).
  for (size_t i = 0; i < inOrder.size(); ++i) {
    if (objects[i]["path"].string.find('/') != std::string::npos) {
      EXPECT_EQ(scene.Find(objects[i]["path"].string), inOrder[i]) << objects[i]["path"].string;
    }
  }
  // Something is hidden in freestyle, and the dump says so.
  EXPECT_TRUE(
      std::any_of(objects.items.begin(), objects.items.end(), [](const Json& d) { return !d["active"].boolean; }));
  ASSERT_EQ(after["voices"].size(), 1u);
  EXPECT_EQ(after["voices"][0]["clip"].string, "Audio/Instruments/pianoa");
}

TEST(Runner, DumpToAFileWritesWhatStdoutWouldGet) {
  const fs::path dir = ScratchDir();
  const std::string file = (dir / "state.json").string();
  std::string viaStdout;
  {
    const Outcome toFile = RunText("click noteF\ndump " + file + "\n");
    ASSERT_EQ(toFile.code, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
  }
  // The same click leads up to both dumps, so the file and standard output must agree byte for
  // byte. The file is read in binary mode so that no line ending is converted on the way in.
  viaStdout = RunText("click noteF\ndump\n").out;
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), viaStdout);

  const std::string bad = (dir / "no-such-dir" / "state.json").string();
  // dump does not create the missing directory. It stops the script with status 2, so the five
  // frames after it do not run and the frame number stays at 0.
  const Outcome unwritable = RunText("frames 1\ndump " + bad + "\nframes 5\n");
  EXPECT_EQ(unwritable.code, 2);
  EXPECT_EQ(unwritable.err, "t.txt:2: dump: cannot write '" + bad + "'\n");
  EXPECT_EQ(unwritable.frame(), 0);
  fs::remove_all(dir);
}

TEST(Runner, WaitCountsFramesOfTheGivenStep) {
  RunOptions options;
  options.frameSeconds = 0.1;
  // At 0.1 s a frame, 1 s is ten frames, 0 s is none and 0.25 s rounds up to three. Thirteen
  // frames numbered from 0 end on frame 12, and since frame 0 is at time 0 the clock reads 1.2 s,
  // not 1.3 s.
  const Outcome o = RunText("wait 1\nwait 0\nwait 0.25\n", options);
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.frame(), 12);  // 10 frames, then 3
  EXPECT_NEAR(o.runner->headless().host().clock().time, 1.2, 1e-9);
}

TEST(Runner, SameScriptAndSeedGiveTheSameDumpAndMix) {
  // Covers random play, a mode change, another instrument and a sliding finger. A dependence on
  // anything but the script and the seed has many places to show up, in the dump or in the sound.
  const std::string script =
      "click randomplayBtn\n"
      "wait 3\n"
      "click freestyleBtn\n"
      "click fluteBtn\n"
      "touch 1 noteE\nframes 3\ntouch 1 noteG\nframes 3\nlift 1\n"
      "click noteC2\n"
      "wait 1\n"
      "dump\n";
  // Keeps the whole mix, as only a short run may.
  struct Kept final : Platform::MixRecorder {
    std::vector<float> mix;
    void Take(const float* interleavedStereo, int64_t frames) override {
      // Each frame is one left and one right sample, so a block holds 2 * frames floats.
      mix.insert(mix.end(), interleavedStereo, interleavedStereo + 2 * frames);
    }
  };
  RunOptions options;
  options.seed = 7;
  // One after the other, each runner gone before the next (see runner.hpp).
  const auto run = [&](std::string* out, std::vector<float>* mix) {
    // Declared before the Outcome, so it is destroyed after the runner that holds a pointer to it.
    Kept kept;
    options.audio = &kept;
    const Outcome o = RunText(script, options);
    // A failed ASSERT here leaves only the lambda, not the test. The mix then stays empty, and the
    // check on mixA after both runs stops the test.
    ASSERT_EQ(o.code, 0) << o.err;
    *out = o.out;
    *mix = std::move(kept.mix);
    // samplesRendered counts frames, not floats, hence the factor of 2. A block that was rendered
    // but not recorded would show up here.
    EXPECT_EQ(static_cast<int64_t>(mix->size()), 2 * o.runner->headless().samplesRendered());
  };
  std::string outA, outB;
  std::vector<float> mixA, mixB;
  run(&outA, &mixA);
  run(&outB, &mixB);
  EXPECT_EQ(outA, outB);
  ASSERT_FALSE(mixA.empty());
  // Compared sample for sample without a tolerance, as the same script and seed must give
  // identical audio.
  EXPECT_TRUE(mixA == mixB);
  // Equal silence would prove nothing.
  EXPECT_TRUE(std::any_of(mixA.begin(), mixA.end(), [](float s) { return s > 0.01f; }));
}

TEST(Runner, RegionAnswersEveryQuestionSoFarInTheNextFrame) {
  using Platform::RegionAnswer;
  const struct {
    const char* word;
    RegionAnswer answer;
  } cases[] = {{"in", RegionAnswer::InEEA}, {"out", RegionAnswer::NotInEEA}, {"unknown", RegionAnswer::Unknown}};
  for (const auto& c : cases) {
    struct Heard {
      RegionAnswer answer;
      int64_t frame;
    };
    // These outlive the runner declared below, whose pending callbacks write into them. The
    // callbacks also hold the Runner by reference, which stays valid when the Outcome is moved
    // because the runner itself is on the heap.
    std::vector<Heard> first, second, late;
    Outcome o = RunText("frames 2\n", {}, [&](Runner& r) {
      for (auto* heard : {&first, &second})
        r.headless().region().IsInEEARegion([heard, &r](RegionAnswer a) {
          heard->push_back({a, r.headless().host().clock().frame});
        });
    });
    // region runs no frame, so both questions are still open right after it. The first script
    // ended on frame 1, and the answer therefore arrives in frame 2.
    ASSERT_EQ(o.More(std::string("region ") + c.word + "\n"), 0) << c.word << ": " << o.err;
    EXPECT_TRUE(first.empty()) << c.word << ": heard before a frame ran";
    // A question asked after the answer waits for one of its own.
    o.runner->headless().region().IsInEEARegion([&](RegionAnswer a) { late.push_back({a, 0}); });
    ASSERT_EQ(o.More("frames 3\n"), 0) << o.err;
    for (const auto* heard : {&first, &second}) {
      ASSERT_EQ(heard->size(), 1u) << c.word;
      EXPECT_EQ(heard->front().answer, c.answer) << c.word;
      EXPECT_EQ(heard->front().frame, 2) << c.word << ": the frame after the command";
    }
    EXPECT_TRUE(late.empty()) << c.word;
  }
}

TEST(Runner, AnalyticsScriptsTheNextFetchsAnswer) {
  // With no command the fetch fails with a fixed message. The text after ok or fail is taken to
  // the end of the line, so the // and the comma are part of it, and a bare ok answers with an
  // empty text. Of two commands before one fetch, the later one counts.
  const struct {
    std::string lines;  // before the fetch
    bool ok;
    std::string text;
  } cases[] = {
      {"", false, "no analytics in this build"},
      {"analytics ok https://example.org/privacy\n", true, "https://example.org/privacy"},
      {"analytics ok javascript:alert(1)  // ok\n", true, "javascript:alert(1)  // ok"},
      {"analytics ok\n", true, ""},
      {"analytics fail offline, try later\n", false, "offline, try later"},
      {"analytics ok https://example.org\nanalytics fail no\n", false, "no"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<bool, std::string>> heard;
    Outcome o = RunText("frames 1\n" + c.lines);
    ASSERT_EQ(o.code, 0) << c.lines << o.err;
    // The fetch is made after the script has ended, so the runner must hold the scripted answer
    // until someone asks. The flag in each entry tells which callback ran, and exactly one entry
    // means the other one did not.
    o.runner->headless().analytics().FetchPrivacyUrl([&](const std::string& url) { heard.emplace_back(true, url); },
                                                     [&](const std::string& e) { heard.emplace_back(false, e); });
    EXPECT_TRUE(heard.empty()) << c.lines << ": answered before a frame ran";
    ASSERT_EQ(o.More("frames 1\n"), 0) << o.err;
    ASSERT_EQ(heard.size(), 1u) << c.lines;
    EXPECT_EQ(heard[0].first, c.ok) << c.lines;
    EXPECT_EQ(heard[0].second, c.text) << c.lines;
  }
}

TEST(Runner, ExpectCallFindsCallsInOrderAfterTheLastMatch) {
  // No frame runs, and what building the scene asked is cleared, so these are every call there is.
  const auto calls = [](Runner& r) {
    Platform::CallLog& log = r.headless().calls();
    log.Clear();
    log.Record("settings", "SetInt", {"volume", "3"});
    log.Record("app", "OpenURL", {"https://example.org/a b"});
    log.Record("ads", "GrantConsent");
    log.Record("app", "OpenURL", {"line\none\ttab\x01"});
  };
  // The log as a failure message prints it. Line breaks, tabs and other control characters are
  // written as escapes, so the message stays on one line whatever the arguments contain.
  const std::string all =
      "settings.SetInt(volume,3), app.OpenURL(https://example.org/a b), ads.GrantConsent(), "
      "app.OpenURL(line\\none\\ttab\\x01)";
  // Without arguments a call matches on service and name alone. With arguments the whole list must
  // match, in number and in text: volume alone, volume 3 4 and volume 03 all miss the logged
  // volume,3. A match moves the starting point past itself, so two OpenURL calls satisfy two
  // expectations and the third finds none. After GrantConsent only the last OpenURL is left, and
  // SetInt, being earlier, is out of reach.
  const struct {
    std::string script;
    std::string err;  // empty: every expectation holds
  } cases[] = {
      {"expect-call app OpenURL\n", ""},
      {"expect-call settings SetInt volume 3\nexpect-call ads GrantConsent\n", ""},
      {"expect-call app OpenURL\nexpect-call app OpenURL\nexpect-call app OpenURL\n",
       "t.txt:3: expected a call app.OpenURL, got: none"},
      {"expect-call ads GrantConsent\nexpect-call settings SetInt\n",
       "t.txt:2: expected a call settings.SetInt, got: app.OpenURL(line\\none\\ttab\\x01)"},
      {"expect-call app OpenURL https://example.org/a\n",
       "t.txt:1: expected a call app.OpenURL(https://example.org/a), got: " + all},
      {"expect-call settings SetInt volume\n", "t.txt:1: expected a call settings.SetInt(volume), got: " + all},
      {"expect-call settings SetInt volume 3 4\n",
       "t.txt:1: expected a call settings.SetInt(volume,3,4), got: " + all},
      {"expect-call settings SetInt volume 03\n",
       "t.txt:1: expected a call settings.SetInt(volume,03), got: " + all},
      {"expect-call app Open\n", "t.txt:1: expected a call app.Open, got: " + all},
      {"expect-call ads OpenURL\n", "t.txt:1: expected a call ads.OpenURL, got: " + all},
      {"expect-call app openurl\n", "t.txt:1: expected a call app.openurl, got: " + all},
      {"expect-call ads GrantConsent\nexpect-call ads GrantConsent\n",
       "t.txt:2: expected a call ads.GrantConsent, got: app.OpenURL(line\\none\\ttab\\x01)"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunText(c.script + "frames 2\n", {}, calls);
    EXPECT_EQ(o.code, c.err.empty() ? 0 : 1) << c.script;
    EXPECT_EQ(o.err, c.err.empty() ? "" : c.err + "\n") << c.script;
    // The two added frames run only if every expectation held, ending on frame 1; after a failure
    // no frame has run and the number is still -1.
    EXPECT_EQ(o.frame(), c.err.empty() ? 1 : -1) << c.script;
  }
}

TEST(Runner, ExpectCallListsAtMostTenCallsOnOneLine) {
  const Outcome o = RunText("expect-call ads HideBanner\n", {}, [](Runner& r) {
    r.headless().calls().Clear();
    // Logs twelve calls, k0 to k11. The message lists the first ten, k0 to k9, and stands in for
    // the other two with three dots.
    for (int i = 0; i < 12; ++i) r.headless().calls().Record("settings", "GetInt", {"k" + std::to_string(i)});
  });
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += (i ? ", " : "") + std::string("settings.GetInt(k") + std::to_string(i) + ")";
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "t.txt:1: expected a call ads.HideBanner, got: " + ten + ", ...\n");
}

TEST(Runner, ExpectCallSeesTheScenesOwnCalls) {
  const Outcome o = RunText(
      "frames 1\n"
      "expect-call app KeepScreenAwake never\n"
      "wait 5\n"
      "expect-call ads ShowBanner bottom adaptive\n");
  EXPECT_EQ(o.code, 0) << o.err;
  // Before the banner's time the list holds what the first frame asked, screen first.
  const Outcome early = RunText("frames 1\nexpect-call app KeepScreenAwake\nexpect-call ads ShowBanner\n");
  EXPECT_EQ(early.code, 1);
  const std::string prefix = "t.txt:3: expected a call ads.ShowBanner, got: ";
  // rfind starting at position 0 can only match at the very start, so this checks that the message
  // begins with the prefix. What follows depends on the scene's own calls and is checked more
  // loosely.
  EXPECT_EQ(early.err.rfind(prefix, 0), 0u) << early.err;
  EXPECT_EQ(early.err.find("KeepScreenAwake"), std::string::npos) << "listed a call before the last match";
  EXPECT_EQ(std::count(early.err.begin(), early.err.end(), '\n'), 1) << early.err;
}

TEST(Runner, ExpectSettingReadsTheStoreWithoutACall) {
  const fs::path dir = ScratchDir();
  // absent is a value of its own and not the same as zero: expecting mute 0 fails while mute is
  // not stored. Names are case-sensitive, so Volume does not find volume.
  const struct {
    std::string script;
    std::string err;
  } cases[] = {
      {"expect-setting volume 4\nexpect-setting lastInstrument -2\nexpect-setting mute absent\n", ""},
      {"expect-setting volume 5\n", "t.txt:1: expected setting volume 5, got 4\n"},
      {"expect-setting volume absent\n", "t.txt:1: expected setting volume absent, got 4\n"},
      {"expect-setting mute 0\n", "t.txt:1: expected setting mute 0, got absent\n"},
      {"expect-setting Volume 4\n", "t.txt:1: expected setting Volume 4, got absent\n"},
  };
  // The same values kept in memory, and in a settings file written by an earlier run.
  const std::string file = (dir / "settings").string();
  std::ofstream(file) << "volume = 4\nlastInstrument = -2\n";
  for (const std::string& backing : {std::string(), file}) {
    RunOptions options;
    options.settingsFile = backing;
    for (const auto& c : cases) {
      size_t callsBefore = 0;
      // Only the in-memory store is filled here; the file already holds the same values. The calls
      // are counted after the scene is built, and the scripts run no frame, so any growth in the
      // log would come from expect-setting itself.
      const Outcome o = RunText(c.script, options, [&](Runner& r) {
        if (backing.empty()) {
          r.headless().settings().values() = {{"volume", 4}, {"lastInstrument", -2}};
        }
        callsBefore = r.headless().calls().records().size();
      });
      EXPECT_EQ(o.code, c.err.empty() ? 0 : 1) << backing << c.script;
      EXPECT_EQ(o.err, c.err) << backing << c.script;
      EXPECT_EQ(o.runner->headless().calls().records().size(), callsBefore) << backing << c.script;
    }
  }
  // A change made in the run is seen at once, file or not.
  for (const std::string& backing : {std::string(), file}) {
    RunOptions options;
    options.settingsFile = backing;
    Outcome o = RunText("expect-setting volume " + std::string(backing.empty() ? "absent" : "4") + "\n", options);
    ASSERT_EQ(o.code, 0) << o.err;
    o.runner->headless().settings().SetInt("volume", 9);
    EXPECT_EQ(o.More("expect-setting volume 9\n"), 0) << o.err;
  }
  fs::remove_all(dir);
}

TEST(Runner, DumpKeepsItsFieldsInOrder) {
  const Outcome o = RunText("dump\n");
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<std::string> keys;
  // Json keeps members in written order, so the keys can be compared as a sequence. Adding,
  // removing or moving a top-level field of the dump means changing the list below.
  for (const auto& [key, value] : Json::Parse(o.out).members) keys.push_back(key);
  const std::vector<std::string> want = {"frame",   "time",      "status",  "gameMode", "instrumentSelected",
                                         "song",    "screen",    "objects", "voices",   "settings",
                                         "consent", "animators", "dialogs", "calls"};
  EXPECT_EQ(keys, want);
}

TEST(Runner, DumpShowsTheSettingsAndTheLastConsent) {
  const fs::path dir = ScratchDir();
  const std::string file = (dir / "settings").string();
  using Values = std::vector<std::pair<std::string, double>>;
  // Settings are listed by name, not in the order they were set: lastInstrument comes before
  // volume although it was set second. The line without an equals sign gives volume 0 and does not
  // stop the next line from being read, while the 70 KB file gives no settings at all. Consent
  // shows the latest decision, and null until there is one.
  const struct {
    std::string what;
    std::string fileText;  // empty: no file, the settings live in memory
    std::function<void(Platform::HeadlessHost&)> act;
    Values settings;
    std::optional<bool> consent;
  } cases[] = {
      {"nothing yet", "", [](Platform::HeadlessHost&) {}, {}, std::nullopt},
      {"set in memory, granted",
       "",
       [](Platform::HeadlessHost& h) {
         h.settings().SetInt("volume", 3);
         h.settings().SetInt("lastInstrument", -1);
         h.ads().GrantConsent();
       },
       {{"lastInstrument", -1}, {"volume", 3}},
       true},
      {"granted, then revoked",
       "",
       [](Platform::HeadlessHost& h) {
         h.ads().GrantConsent();
         h.ads().RevokeConsent();
       },
       {},
       false},
      {"from the file", "# kept\nvolume = 7\n", [](Platform::HeadlessHost&) {}, {{"volume", 7}}, std::nullopt},
      {"the file after a change",
       "volume = 7\n",
       [](Platform::HeadlessHost& h) { h.settings().SetInt("mode", 2); },
       {{"mode", 2}, {"volume", 7}},
       std::nullopt},
      {"a bad line",
       "volume 7\nmode = 2\n",
       [](Platform::HeadlessHost&) {},
       {{"mode", 2}, {"volume", 0}},
       std::nullopt},
      {"an unreadable file", std::string(70 * 1024, '#'), [](Platform::HeadlessHost&) {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    RunOptions options;
    if (!c.fileText.empty()) {
      std::ofstream(file) << c.fileText;
      options.settingsFile = file;
    }
    // No frame runs: the store and the consent hold only what each case puts there.
    Outcome o = RunText("", options);
    ASSERT_EQ(o.code, 0) << c.what << o.err;
    Platform::HeadlessHost& headless = o.runner->headless();
    // Building the scene may already have stored settings or a consent, so both are emptied before
    // the case acts. The cases with a file still list its values afterwards, because those do not
    // come from values().
    headless.settings().values().clear();
    headless.ads().consent.reset();
    c.act(headless);
    // Counted after the case has acted, since setting a value or granting consent may log calls of
    // its own. From here on only the dump runs, and it must add none.
    const size_t callsBefore = headless.calls().records().size();
    ASSERT_EQ(o.More("dump\n"), 0) << c.what << o.err;
    // The empty first script wrote nothing, so `out` holds this one dump and parses as a single
    // document.
    const Json dump = Json::Parse(o.out);
    Values settings;
    for (const auto& [key, value] : dump["settings"].members) settings.emplace_back(key, value.number);
    EXPECT_EQ(settings, c.settings) << c.what;
    if (c.consent)
      EXPECT_EQ(dump["consent"].boolean, *c.consent) << c.what;
    else
      EXPECT_TRUE(dump["consent"].IsNull()) << c.what;
    EXPECT_EQ(dump["calls"].size(), callsBefore) << c.what << ": the dump recorded a call";
  }
  fs::remove_all(dir);
}

TEST(Runner, DumpListsTheAnimatorsInSceneOrder) {
  struct Setup {
    const char* object;
    const char* state;  // nullptr: none entered
    float speed;
    std::vector<std::pair<std::string, bool>> flags;
  };
  // Covers an animator with a state and mixed flags, one with neither, and one whose flags are not
  // given in alphabetical order. The speeds 2, 1 and 0.5 are exact in binary, so they can be
  // compared without a tolerance after the trip through text.
  const Setup setups[] = {
      {"pianoBtn", "open", 2, {{"shown", true}, {"busy", false}}},
      {"noteC1", nullptr, 1, {}},
      {"statusText", "closed", 0.5f, {{"zeta", false}, {"alpha", true}}},
  };
  const Outcome o = RunText("frames 1\ndump\n", {}, [&](Runner& r) {
    for (const Setup& s : setups) {
      auto& animator = r.headless().host().scene().Find(s.object)->AddComponent<Platform::Animator>();
      animator.speed = s.speed;
      for (const auto& [name, on] : s.flags) animator.SetFlag(name, on);
      // PlayState is left out when the setup names no state, and the dump must then show null
      // instead of an empty string.
      if (s.state) animator.PlayState(s.state);
    }
  });
  ASSERT_EQ(o.code, 0) << o.err;
  const Json dump = Json::Parse(o.out);
  const Json& animators = dump["animators"];
  // Every animator in scene order, the scene's own too, each as its component stands.
  std::vector<const Platform::Object*> inOrder;
  o.runner->headless().host().scene().ForEachObject([&](Platform::Object& obj, int) {
    if (obj.GetComponent<Platform::Animator>()) inOrder.push_back(&obj);
  });
  ASSERT_EQ(animators.size(), inOrder.size());
  // Counts the entries that matched a setup, so that one missing from the dump cannot go unnoticed
  // in the loop.
  size_t ours = 0;
  for (size_t i = 0; i < inOrder.size(); ++i) {
    const Json& a = animators[i];
    const auto* animator = inOrder[i]->GetComponent<Platform::Animator>();
    EXPECT_EQ(a["path"].string, Automation::ObjectPath(*inOrder[i]));
    const Setup* s = nullptr;
    for (const Setup& each : setups)
      if (inOrder[i]->name() == each.object) s = &each;
    // The scene's own animators have no fixed expectation here, so their speed and number of flags
    // are compared with the live component.
    if (!s) {
      EXPECT_EQ(a["speed"].number, animator->speed) << a["path"].string;
      EXPECT_EQ(a["flags"].size(), animator->flags().size()) << a["path"].string;
      continue;
    }
    ++ours;
    if (s->state)
      EXPECT_EQ(a["state"].string, s->state) << s->object;
    else
      EXPECT_TRUE(a["state"].IsNull()) << s->object;
    EXPECT_EQ(a["speed"].number, s->speed) << s->object;
    // Maps make the comparison independent of the order of the flags. They would also merge a flag
    // listed twice, which is why the number of entries is checked separately.
    std::map<std::string, bool> want(s->flags.begin(), s->flags.end()), got;
    for (const auto& [name, value] : a["flags"].members) got[name] = value.boolean;
    EXPECT_EQ(got, want) << s->object;
    EXPECT_EQ(a["flags"].size(), s->flags.size()) << s->object;
  }
  EXPECT_EQ(ours, std::size(setups));
}

TEST(Runner, DumpListsTheShownDialogsWithTheirButtons) {
  using Kit::Noticard::NoticardView;
  // `present` says whether the view refers to a button at all, `shown` whether that button is
  // switched on. The dump reports shown as false in both cases, so the table keeps them apart.
  struct Button {
    bool present, shown;
    const char* label;  // nullptr: no label
  };
  struct Dialog {
    const char* name;
    bool shown;
    const char* title;  // nullptr: no title text
    const char* message;
    Button buttons[3];
  };
  // gate has one button shown, one hidden and one missing. hiddenDialog must not be listed at all.
  // bare has no title, which becomes null, an empty message, which stays an empty string, a button
  // without a label and a label with quotes in it.
  const Dialog dialogs[] = {
      {"gate",
       true,
       "Ask a grown-up",
       "What is 7 + 5?",
       {{true, true, "12"}, {true, false, "Cancel"}, {false, false, nullptr}}},
      {"hiddenDialog",
       false,
       "Hidden",
       "never listed",
       {{true, true, "OK"}, {false, false, nullptr}, {false, false, nullptr}}},
      {"bare", true, nullptr, "", {{true, true, nullptr}, {true, true, "Later"}, {true, true, "\"Now\""}}},
  };
  const Outcome o = RunText("frames 1\ndump\n", {}, [&](Runner& r) {
    Platform::Scene& scene = r.headless().host().scene();
    Platform::Object& layer = scene.CreateObject("dialogLayer");
    for (const Dialog& d : dialogs) {
      // The dialogs share one parent, which gives paths such as dialogLayer/gate and lets the list
      // be checked in the order they were created.
      Platform::Object& obj = scene.CreateObject(d.name, &layer);
      auto& view = obj.AddComponent<NoticardView>();
      if (d.title) view.textTitle = &scene.CreateObject("title", &obj).AddComponent<Platform::Text>();
      view.textMessage = &scene.CreateObject("message", &obj).AddComponent<Platform::Text>();
      view.textMessage->text = d.message;
      if (d.title) view.textTitle->text = d.title;
      // Gives the loop access to the view's three separate button fields by index.
      Platform::ObjectRef* refs[3] = {&view.button1, &view.button2, &view.button3};
      for (int b = 0; b < 3; ++b) {
        // The view's reference stays unset, so the dump meets a button slot with no object behind
        // it.
        if (!d.buttons[b].present) continue;
        Platform::Object& button = scene.CreateObject("button" + std::to_string(b + 1), &obj);
        button.AddComponent<Platform::Image>();
        // The label is a child object of the button, not a component on the button itself, so the
        // dump has to look below the button to find its text.
        if (d.buttons[b].label)
          scene.CreateObject("label", &button).AddComponent<Platform::Text>().text = d.buttons[b].label;
        button.SetShown(d.buttons[b].shown);
        *refs[b] = button;
      }
      obj.SetShown(d.shown);
    }
  });
  ASSERT_EQ(o.code, 0) << o.err;
  const Json dump = Json::Parse(o.out);
  const Json& listed = dump["dialogs"];
  std::vector<const Dialog*> shown;
  for (const Dialog& d : dialogs)
    if (d.shown) shown.push_back(&d);
  ASSERT_EQ(listed.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const Dialog& d = *shown[i];
    const Json& j = listed[i];
    EXPECT_EQ(j["path"].string, std::string("dialogLayer/") + d.name);
    if (d.title)
      EXPECT_EQ(j["title"].string, d.title) << d.name;
    else
      EXPECT_TRUE(j["title"].IsNull()) << d.name;
    EXPECT_EQ(j["message"].string, d.message) << d.name;
    // The list has an entry for each of the three slots, used or not, so a button keeps its
    // position when an earlier one is missing.
    ASSERT_EQ(j["buttons"].size(), 3u) << d.name;
    for (size_t b = 0; b < 3; ++b) {
      const Json& jb = j["buttons"][b];
      // The name comes from the slot, so gate still lists button3 although no such object was
      // created.
      EXPECT_EQ(jb["name"].string, "button" + std::to_string(b + 1)) << d.name;
      EXPECT_EQ(jb["shown"].boolean, d.buttons[b].present && d.buttons[b].shown) << d.name << b;
      // A hidden button still reports its text: Cancel on gate is listed with shown false. Only a
      // missing button or one without a label gives null.
      if (d.buttons[b].present && d.buttons[b].label)
        EXPECT_EQ(jb["text"].string, d.buttons[b].label) << d.name << b;
      else
        EXPECT_TRUE(jb["text"].IsNull()) << d.name << b;
    }
  }
}

}  // namespace
}  // namespace Quillmark::Tunelet::Cli
