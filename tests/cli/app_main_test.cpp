/*
 * Runs the whole command line program in-process through RunTunelet, with string streams in place
 * of standard output and error, and checks the exit status and the text of both. Across the cases,
 * 0 means success, 1 a failed script expectation, and 2 a bad command line, a bad script, an
 * unknown object or an audio file that cannot be written. Scripts and WAV files live in a
 * temporary directory made for each test and deleted after it. Drawings and dumps are parsed as
 * JSON, and audio is judged by its WAV header and data size.
 */
#include "cli/app_main.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "json_value.hpp"
#include "wav_info.hpp"

namespace Quillmark::Tunelet::Cli {
namespace {

namespace fs = std::filesystem;
using TestSupport::Json;
using TestSupport::ReadWavInfo;

// Output and errors are kept apart so that a test can demand that one of them stays empty. The
// starting code of -1 matches none of the statuses expected here.
struct CliRun {
  int code = -1;
  std::string out, err;
};

// This test program is not where tunelet lies, so it names the build's assets; a later --assets still wins.
CliRun RunCli(const std::vector<std::string>& args) {
  std::vector<std::string> full = {"--assets", TUNELET_ASSETS_DIR};
  full.insert(full.end(), args.begin(), args.end());
  std::ostringstream out, err;
  CliRun r;
  r.code = RunTunelet(full, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Gives each test its own scratch directory, named after the test and the process id, so that
// tests running at the same time in separate processes do not share files.
class AppMain : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        fs::temp_directory_path() / ("tunelet_app_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // A directory left behind by an earlier process with the same id would otherwise bring old
    // files into this test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps newlines and NUL bytes exactly as given. The stream is a temporary that
  // closes at the end of its statement, so the text is on disk before the path is returned to the
  // caller.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Only builds the name and creates nothing, which lets tests check whether the program itself
  // made the file.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

constexpr int64_t kBytesPerFrame = 4;  // stereo, 16-bit
// 800 sample frames for each video frame at the default step of 1/60 s. A test that passes
// --frame-ms cannot use this figure.
constexpr int64_t kFramesPerVideoFrame = 48000 / 60;

// Messages are compared in full, so rewording one, or changing a limit it quotes, means changing
// this table too.
TEST_F(AppMain, RejectsABadCommandLineWithOneLine) {
  const std::string dirArg = dir_.string();
  // Limits are tried from just outside, such as 15 and 8193 for 16 to 8192. 4294967312 is 2^32 +
  // 16 and would pass as 16 if cut to 32 bits; 18446744073709551616 is 2^64, one above the largest
  // seed. A word starting with "--" is not taken as a value, so "--script --seed 1" lacks one, but
  // "-1" is taken and then refused as a number. "1e3" is refused although it would equal the
  // allowed 1000. A directory given as the script exists but cannot be read, hence its different
  // message.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--script", "tune.txt"}, "tunelet: --script and --audio-out need --headless\n"},
      {{"--headless", "--size", "1280"}, "tunelet: --size: bad size '1280' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--size", "100x100"},
       "tunelet: --size: bad size '100x100' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--audio-buffer", "8"}, "tunelet: --audio-buffer: bad value '8' (frames, 16 to 8192)\n"},
      {{"--headless", "--size", "319x200"},
       "tunelet: --size: bad size '319x200' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--size", "320x199"},
       "tunelet: --size: bad size '320x199' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--size", "7681x4320"},
       "tunelet: --size: bad size '7681x4320' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--size", "7680x4321"},
       "tunelet: --size: bad size '7680x4321' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--size", "99999999999x200"},
       "tunelet: --size: bad size '99999999999x200' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--size", "-320x200"},
       "tunelet: --size: bad size '-320x200' (WxH, from 320x200 to 7680x4320)\n"},
      {{"--headless", "--audio-buffer", "15"}, "tunelet: --audio-buffer: bad value '15' (frames, 16 to 8192)\n"},
      {{"--headless", "--audio-buffer", "8193"},
       "tunelet: --audio-buffer: bad value '8193' (frames, 16 to 8192)\n"},
      {{"--headless", "--audio-buffer", "4294967312"},
       "tunelet: --audio-buffer: bad value '4294967312' (frames, 16 to 8192)\n"},
      {{"--headless", "--audio-rest", "loud"},
       "tunelet: --audio-rest: bad value 'loud' (auto, quiet, close, pause or keep)\n"},
      {{"--headless", "--no-ads=1"}, "tunelet: --no-ads takes no value\n"},
      {{"--headless", "--child-lock=1"}, "tunelet: --child-lock takes no value\n"},
      {{"--headless", "--renderer", "gpu"}, "tunelet: --renderer: bad value 'gpu' (software or accelerated)\n"},
      {{"--headless", "--bogus"}, "tunelet: unknown option '--bogus' (see --help)\n"},
      {{"--headless", "--bogus=1"}, "tunelet: unknown option '--bogus=1' (see --help)\n"},
      {{"--headless", "-x"}, "tunelet: unknown option '-x' (see --help)\n"},
      {{"--headless", "tune.txt"}, "tunelet: unexpected argument 'tune.txt' (see --help)\n"},
      {{"--headless=yes"}, "tunelet: --headless takes no value\n"},
      {{"--headless", "--seed"}, "tunelet: --seed needs a value\n"},
      {{"--headless", "--script", "--seed", "1"}, "tunelet: --script needs a value\n"},
      {{"--headless", "--seed", "-1"},
       "tunelet: --seed: bad number '-1' (a whole number, 0 to 18446744073709551615)\n"},
      {{"--headless", "--seed", "12x"},
       "tunelet: --seed: bad number '12x' (a whole number, 0 to 18446744073709551615)\n"},
      {{"--headless", "--seed=18446744073709551616"},
       "tunelet: --seed: bad number '18446744073709551616' (a whole number, 0 to 18446744073709551615)\n"},
      {{"--headless", "--frame-ms", "0"}, "tunelet: --frame-ms: bad value '0' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "-5"}, "tunelet: --frame-ms: bad value '-5' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "1000.5"},
       "tunelet: --frame-ms: bad value '1000.5' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "fast"}, "tunelet: --frame-ms: bad value 'fast' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "nan"}, "tunelet: --frame-ms: bad value 'nan' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms="}, "tunelet: --frame-ms: bad value '' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "0.0999"},
       "tunelet: --frame-ms: bad value '0.0999' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "0.0000001"},
       "tunelet: --frame-ms: bad value '0.0000001' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "1000.0001"},
       "tunelet: --frame-ms: bad value '1000.0001' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "1e3"}, "tunelet: --frame-ms: bad value '1e3' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "inf"}, "tunelet: --frame-ms: bad value 'inf' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms", "-inf"}, "tunelet: --frame-ms: bad value '-inf' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--frame-ms",
        "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"},
       "tunelet: --frame-ms: bad value "
       "'1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000' (milliseconds, 0.1 to "
       "1000)\n"},
      {{"--headless", "--audio-out="}, "tunelet: --audio-out: empty file name\n"},
      {{"--headless", "--assets", dirArg + "/none"},
       "tunelet: --assets: no such directory '" + dirArg + "/none'\n"},
      {{"--headless", "--script", dirArg + "/none.txt"},
       "tunelet: --script: no such file '" + dirArg + "/none.txt'\n"},
      {{"--headless", "--script", dirArg}, dirArg + ": cannot read\n"},
      {{"--bogus", "--help"}, "tunelet: unknown option '--bogus' (see --help)\n"},
      {{"--inspect", "Nope"}, "tunelet: --inspect: unknown type 'Nope' (registered: PlatformHelper)\n"},
      {{"--inspect=platformHelper"},
       "tunelet: --inspect: unknown type 'platformHelper' (registered: PlatformHelper)\n"},
      {{"--inspect", "PlatformHelper", "--light-theme=no"}, "tunelet: --light-theme takes no value\n"},
      {{"--inspect", "PlatformHelper", "--audio-out", "a.wav"},
       "tunelet: --audio-out does not go with --inspect\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(c.args);
    std::string shown;
    // Joined only for the failure text, to tell which row of the table went wrong.
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST_F(AppMain, InspectListsTheTypesThatCanBeInspected) {
  // The type name is optional: with nothing after it, or with another option next, --inspect lists
  // the names instead of taking "--seed" as a type.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--inspect"}, {"--inspect", "--seed", "3"}}) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "PlatformHelper\n");
    EXPECT_EQ(r.err, "");
  }
}

// The build-settings holder as the editor would draw it: which of its two buttons shows follows
// mustUpdatePlayerSettings, which the change hooks raise; the button's text colour follows the skin.
TEST_F(AppMain, InspectDrawsTheBuildSettingsHolderInEitherSkin) {
  // Calling the change hook from a script raises mustUpdatePlayerSettings before the drawing is
  // made, which is how the raised cases below come about.
  const fs::path hook = dir_ / "hook.txt";
  std::ofstream(hook) << "invoke platformHelper SettingsChanged\n";
  // The four rows cross skin with flag. The text colour is 1 in the dark skin and 0 in the light
  // one whatever the flag; the button's green is 1 until the flag is raised and then 0. The button
  // that is not shown must turn up as hidden, with the attribute that hid it.
  const struct {
    std::vector<std::string> extra;
    const char* theme;
    bool raised;  // mustUpdatePlayerSettings
    double textColour, buttonGreen;
    const char* shownButton;
    const char* hidden;
  } cases[] = {
      {{}, "dark", false, 1, 1, "Update Player Settings", "btn1 by ShowFieldIfAttribute"},
      {{"--light-theme"}, "light", false, 0, 1, "Update Player Settings", "btn1 by ShowFieldIfAttribute"},
      {{"--script", hook.string()},
       "dark",
       true,
       1,
       0,
       "Must Update Player Settings",
       "btn2 by HideFieldIfAttribute"},
      {{"--light-theme", "--script", hook.string()},
       "light",
       true,
       0,
       0,
       "Must Update Player Settings",
       "btn2 by HideFieldIfAttribute"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--inspect", "PlatformHelper"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun r = RunCli(args);
    const std::string shown = std::string(c.theme) + (c.raised ? ", raised" : "");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json j = Json::Parse(r.out);
    EXPECT_EQ(j["type"].string, "PlatformHelper");
    EXPECT_EQ(j["object"].string, "platformHelper");
    EXPECT_EQ(j["theme"].string, c.theme);
    const Json& fields = j["fields"];
    // Fields are checked by position, so adding, removing or moving one in the holder shifts the
    // indices below as well as this count.
    ASSERT_EQ(fields.size(), 29u);
    EXPECT_EQ(fields[0]["name"].string, "_instance");
    EXPECT_EQ(fields[0]["value"].string, "platformHelper");
    EXPECT_EQ(fields[1]["name"].string, "mustUpdatePlayerSettings");
    EXPECT_EQ(fields[1]["value"].boolean, c.raised) << shown;
    EXPECT_EQ(fields[5]["name"].string, "platform");
    EXPECT_EQ(fields[5]["value"].string, "DESKTOP");
    EXPECT_EQ(fields[27]["name"].string, "unusedEnd");
    EXPECT_EQ(fields[28]["name"].string, "desktopVersion");

    const Json& draw = j["draw"];
    std::vector<std::string> buttons, hidden, titles;
    int foldOuts = 0, foldOutEnds = 0;
    // Sorts the flat list of drawing steps by kind, keeping their order, so that the comparisons
    // after the loop check sequence as well as content.
    for (const Json& d : draw.items) {
      const std::string& kind = d["draw"].string;
      if (kind == "button") {
        buttons.push_back(d["text"].string + " -> " + d["calls"].string);
        EXPECT_EQ(d["textColor"][0].number, c.textColour);
        // Index 3 is the alpha channel: the text stays opaque in both skins.
        EXPECT_EQ(d["textColor"][3].number, 1);
        EXPECT_EQ(d["buttonColor"][1].number, c.buttonGreen);
      }
      if (kind == "hidden") hidden.push_back(d["field"].string + " by " + d["by"].string);
      if (kind == "title") titles.push_back(d["text"].string + " " + d["size"].string);
      foldOuts += kind == "foldOut";
      foldOutEnds += kind == "foldOutEnd";
    }
    // Comparing with a one-element list also proves that exactly one button was drawn. Both
    // buttons call the same method, so only the text tells them apart.
    EXPECT_EQ(buttons, std::vector<std::string>{std::string(c.shownButton) + " -> UpdatePlayerSettings"}) << shown;
    // Just the first entry depends on the flag; the other three are hidden in all four cases.
    EXPECT_EQ(hidden,
              (std::vector<std::string>{c.hidden, "setAndroidTVCompatibility by ShowFieldIfAttribute",
                                        "AndroidTVIsGame by ShowFieldIfAttribute", "unusedEnd by HideInInspector"}))
        << shown;
    EXPECT_EQ(titles, (std::vector<std::string>{"Platform Selection medium", "Amazon specs small",
                                                "Google Specs small", "TVOS Specs small", "IOS specs small",
                                                "Windows Store specs small", "Desktop specs small"}));
    EXPECT_EQ(foldOuts, 5);
    EXPECT_EQ(foldOutEnds, 5);
  }
}

// Read in order, the drawing says which fold-out each field is drawn in: a store's notes inside its own, every
// other field outside all of them, the desktop's version (which no store's notes hold) included, after a title
// of its own. Fold-outs never nest and all are closed by the end.
TEST_F(AppMain, InspectDrawsOnlyNotesInsideFoldOuts) {
  const CliRun r = RunCli({"--inspect", "PlatformHelper"});
  ASSERT_EQ(r.code, 0) << r.err;
  const Json j = Json::Parse(r.out);
  std::map<std::string, std::string> foldedIn;  // drawn field: the fold-out it is in, "" for none
  // While the list is walked, open holds the text of the current fold-out and is empty outside
  // one. A start while it is set means nesting, and an end while it is empty means a stray end.
  std::string open, lastTitle, desktopTitle;
  bool nested = false, strayEnd = false;
  for (const Json& d : j["draw"].items) {
    const std::string& kind = d["draw"].string;
    if (kind == "foldOut") {
      nested = nested || !open.empty();
      open = d["text"].string;
    } else if (kind == "foldOutEnd") {
      strayEnd = strayEnd || open.empty();
      open.clear();
    } else if (kind == "title") {
      lastTitle = d["text"].string;
    } else if (kind == "field") {
      foldedIn[d["field"].string] = open;
      // Kept at the moment the field is drawn, because lastTitle moves on with any later title.
      if (d["field"].string == "desktopVersion") desktopTitle = lastTitle;
    }
  }
  EXPECT_FALSE(nested);
  EXPECT_FALSE(strayEnd);
  EXPECT_EQ(open, "") << "a fold-out left open at the end";
  const struct {
    const char* field;
    const char* foldOut;
  } cases[] = {
      {"desktopVersion", ""},
      {"windowsVersion", ""},
      {"windowsBuild", ""},
      {"windwsNotes", "Windows notes"},
      {"amazonNotes", "Amazon notes"},
      {"googlePackageId", ""},
      {"iosNotes", "IOS notes"},
      {"platform", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Must come before the lookup: operator[] would insert an empty string for a missing field,
    // and the rows that expect "" would then pass for a field that was never drawn.
    ASSERT_TRUE(foldedIn.count(c.field)) << "not drawn";
    EXPECT_EQ(foldedIn[c.field], c.foldOut);
  }
  // The table samples a few fields; this goes over all the drawn ones, so a new field placed
  // inside a fold-out fails unless its name ends in "Notes".
  for (const auto& [field, in] : foldedIn)
    EXPECT_TRUE(in.empty() || field.ends_with("Notes")) << field << " is drawn inside " << in;
  EXPECT_EQ(desktopTitle, "Desktop specs");
}

// The window is opened with the renderer asked for; without one, with the software renderer, which the window
// bench found smaller and quicker to start.
TEST_F(AppMain, TheWindowGetsTheRendererAskedFor) {
  // The last row gives the option twice, and the later value wins.
  const struct {
    std::vector<std::string> args;
    Platform::Sdl::Renderer renderer;
  } cases[] = {
      {{}, Platform::Sdl::Renderer::Software},
      {{"--renderer", "accelerated"}, Platform::Sdl::Renderer::Accelerated},
      {{"--renderer=software"}, Platform::Sdl::Renderer::Software},
      {{"--renderer", "accelerated", "--renderer", "software"}, Platform::Sdl::Renderer::Software},
  };
  for (const auto& c : cases) {
    // Stays empty if the window program is never called, which sets that failure apart from a
    // wrong renderer.
    std::optional<Platform::Sdl::Renderer> got;
    Programs programs;
    // Stands in for the real window program, so no window opens. It records the renderer and
    // returns 0, which RunTunelet hands back as the exit status.
    programs.window = [&](const Platform::Sdl::WindowOptions& options, const std::filesystem::path&, uint64_t) {
      got = options.renderer;
      return 0;
    };
    // Goes to RunTunelet directly because RunCli has no way to pass programs; the assets directory
    // therefore has to be named here again.
    std::vector<std::string> args = {"--assets", TUNELET_ASSETS_DIR};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunTunelet(args, out, err, programs), 0) << err.str();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.renderer) << testing::PrintToString(c.args);
  }
}

TEST_F(AppMain, HelpPrintsUsageAndSucceeds) {
  // Options are read from left to right and --help ends the reading, so the unknown option after
  // it does no harm. In the opposite order, "--bogus --help" is an error, as the table of bad
  // command lines shows.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--headless", "--help", "--bogus"}}) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Usage());
  }
  const std::string usage = Usage();
  for (const char* mention : {"--headless", "--script FILE", "--seed N", "--frame-ms MS", "--audio-out FILE",
                              "--assets DIR", "10 s", "expect-voices N [NOTE]", "Freestyle SongPlay Random",
                              "--child-lock", "key-down NAME", "close", "Exit status", "--renderer HOW"})
    EXPECT_NE(usage.find(mention), std::string::npos) << mention;
}

// Numbers out of range, over-long lines and binary data are bad lines: status 2 and the file and line, and from
// a regular file nothing has run. Devices that never end are read only as far as the first bad line.
TEST_F(AppMain, RefusesWhatNoScriptShouldMakeItDo) {
  // The second line is '#' plus kMaxLineBytes characters, one byte over the limit, so the length
  // limit holds for a line that starts with '#' too.
  const std::string longLine = "frames 1\n#" + std::string(kMaxLineBytes, 'x') + "\n";
  // The NUL case passes its length, 15, because a plain C string would end at the NUL and lose the
  // rest. The oversized script is kMaxScriptBytes newlines, each ending a line, so "dump" falls on
  // line kMaxScriptBytes + 1. For /dev/urandom only the colon after the name is expected, since
  // its bytes, and with them the bad line and the reason, differ on each run.
  const struct {
    std::string script, err;  // err: the start of the message after the script's name
  } cases[] = {
      {Write("frames.txt", "dump\nframes 10000001\n"), ":2: frames: bad number '10000001' (0 to 10000000)\n"},
      {Write("huge.txt", "dump\nframes 9223372036854775807\n"), ":2: frames: bad number '9223372036854775807'"},
      {Write("wait.txt", "dump\nwait 100000000000000000\n"), ":2: wait: bad number '100000000000000000'"},
      {Write("wait18.txt", "dump\nwait 1000000000000000000\n"), ":2: wait: bad number '1000000000000000000'"},
      {Write("voices.txt", "dump\nexpect-voices 10001\n"), ":2: expect-voices: bad number '10001' (0 to 10000)\n"},
      {Write("long.txt", longLine), ":2: line longer than 4096 bytes\n"},
      {Write("nul.txt", std::string("dump\nframes\0 1\n", 15)), ":2: a NUL byte: binary data, not a script\n"},
      {Write("big.txt", std::string(kMaxScriptBytes, '\n') + "dump\n"),
       ":" + std::to_string(kMaxScriptBytes + 1) + ": the script is larger than 4194304 bytes (4 MiB)\n"},
      {"/dev/zero", ":1: a NUL byte: binary data, not a script\n"},
      {"/dev/urandom", ":"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli({"--headless", "--script", c.script});
    EXPECT_EQ(r.code, 2) << c.script;
    // rfind with position 0 matches only at the start, so this is a prefix test; some rows leave
    // out the end of the message.
    EXPECT_EQ(r.err.rfind(c.script + c.err, 0), 0u) << r.err.substr(0, 200);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.script;
    // Most of the regular files begin with "dump", which would print something if the script were
    // run line by line as it is read.
    EXPECT_EQ(r.out, "") << c.script << ": ran before the bad line";
  }
  // --inspect reads the whole script first, wherever it comes from.
  const CliRun inspect = RunCli({"--inspect", "PlatformHelper", "--script", "/dev/zero"});
  EXPECT_EQ(inspect.code, 2);
  EXPECT_EQ(inspect.err, "/dev/zero:1: a NUL byte: binary data, not a script\n");
}

TEST_F(AppMain, ABadScriptLineStopsEverythingBeforeTheRun) {
  const std::string script = Write("bad.txt", "dump\nframes 1\nclick\n");
  const std::string wav = Path("out.wav");
  const CliRun r = RunCli({"--headless", "--script", script, "--audio-out", wav});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, script + ":3: click: missing NAME (click NAME)\n");
  EXPECT_EQ(r.out, "") << "line 1 must not have run";
  EXPECT_FALSE(fs::exists(wav));
}

TEST_F(AppMain, WritesTheMixWhenTheRunEndsHoweverItEnds) {
  // A click or a back key takes one frame of its own: click plus "frames 4" gives 5, and "frames
  // 2" plus back gives 3, with the 100 frames after it never run. A failed expectation or an
  // unknown object adds none, so those runs keep just the frames already played.
  const struct {
    std::string what, script;
    int code;
    int64_t videoFrames;
  } cases[] = {
      {"script ends", "click noteC1\nframes 4\n", 0, 5},
      {"back key quits", "frames 2\nback\nframes 100\n", 0, 3},
      {"expectation fails", "frames 2\nexpect gameMode Random\nframes 10\n", 1, 2},
      {"unknown object", "frames 1\nclick ghost\n", 2, 1},
  };
  for (const auto& c : cases) {
    const std::string wav = Path("mix.wav");
    // The cases share one file name, so without this a run that wrote nothing could pass on the
    // file of the case before.
    fs::remove(wav);
    const CliRun r = RunCli({"--headless", "--script", Write("s.txt", c.script), "--audio-out", wav});
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
    const TestSupport::WavInfo w = ReadWavInfo(wav);
    EXPECT_EQ(w.channels, 2) << c.what;
    EXPECT_EQ(w.rate, 48000) << c.what;
    EXPECT_EQ(w.bits, 16) << c.what;
    // For the first case this is 5 * 800 * 4 = 16000 bytes.
    EXPECT_EQ(w.dataBytes, c.videoFrames * kFramesPerVideoFrame * kBytesPerFrame) << c.what;
  }
}

TEST_F(AppMain, AnUnwritableAudioFileIsReportedAtTheEnd) {
  // The parent directory is never created, so opening the file for writing fails.
  const std::string wav = Path("missing-dir/out.wav");
  const std::string prefix = "tunelet: --audio-out: cannot write '" + wav + "'";
  const CliRun ok = RunCli({"--headless", "--script", Write("ok.txt", "frames 3\ndump\n"), "--audio-out", wav});
  EXPECT_EQ(ok.code, 2);
  EXPECT_NE(ok.out, "") << "the run itself went ahead";
  EXPECT_EQ(ok.err.rfind(prefix, 0), 0u) << ok.err;
  EXPECT_EQ(std::count(ok.err.begin(), ok.err.end(), '\n'), 1);

  const std::string failing = Write("fail.txt", "frames 3\nexpect stepthru false\n");
  const CliRun both = RunCli({"--headless", "--script", failing, "--audio-out", wav});
  // The failed expectation alone would give 1, but the audio file that cannot be written makes it
  // 2. Both messages appear, the script's first because the audio error is reported after the run.
  EXPECT_EQ(both.code, 2);
  EXPECT_EQ(both.err.rfind(failing + ":2: expected stepthru false, got true\n" + prefix, 0), 0u) << both.err;
}

TEST_F(AppMain, WithoutAScriptRunsTenSecondsOfFrames) {
  // 40 steps of 250 ms and 10 of 1000 ms both make 10 s, so the amount of audio depends on the
  // time covered and not on the number of frames: 10 * 48000 * 4 = 1920000 bytes.
  for (const char* step : {"250", "1000"}) {
    const std::string wav = Path("ten.wav");
    const CliRun r = RunCli({"--headless", "--frame-ms", step, "--audio-out", wav});
    EXPECT_EQ(r.code, 0) << step << ": " << r.err;
    EXPECT_EQ(ReadWavInfo(wav).dataBytes, 10 * 48000 * kBytesPerFrame) << step;
  }
}

TEST_F(AppMain, FrameStepAndSeedReachTheRun) {
  const std::string script = Write("s.txt", "wait 1\ndump\n");
  // Frames count from 0, so one second of n steps ends on frame n - 1: 60 steps give 59, 10 steps
  // of 100 ms give 9, and a single 1000 ms step gives 0. At 0.1 ms the wait must come to exactly
  // 10000 steps, with no rounding error adding or dropping one. The last row also shows that the
  // largest 64-bit seed is accepted.
  const struct {
    std::vector<std::string> options;
    double frame;
  } cases[] = {
      {{}, 59},
      {{"--frame-ms=100"}, 9},
      {{"--frame-ms", "1000"}, 0},
      {{"--frame-ms", "0.5"}, 1999},
      {{"--frame-ms", "0.1"}, 9999},
      {{"--seed", "18446744073709551615", "--frame-ms", "20"}, 49},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless", "--script", script, "--assets", TUNELET_ASSETS_DIR};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun r = RunCli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::Parse(r.out)["frame"].number, c.frame);
  }
}

}  // namespace
}  // namespace Quillmark::Tunelet::Cli
