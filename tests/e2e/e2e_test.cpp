// End-to-end: runs the built tunelet program on the scripts in scripts/ and checks exit status, messages,
// dumps and the audio file, as a user or CI job would see them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "json_value.hpp"
#include "start_up_calls.hpp"
#include "wav_info.hpp"

namespace {

namespace fs = std::filesystem;
using Quillmark::Tunelet::TestSupport::Json;
using Quillmark::Tunelet::TestSupport::ReadWavInfo;

struct Result {
  int code = -1;  // exit status, or 128 + signal
  std::string out, err;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Script(const std::string& name) { return (fs::path(TUNELET_E2E_SCRIPTS) / name).string(); }

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::path(TUNELET_E2E_WORK) / info->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
  }

  // Runs the program in the work directory with `args`, stdout and stderr captured whole. `fileSizeLimit`
  // stands in for a disk that fills, or a limit a grown-up set: the program must not die of its SIGXFSZ, which
  // reaches it here with its default action (ending the process).
  Result Run(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY) const {
    const fs::path outFile = work_ / ".stdout", errFile = work_ / ".stderr";
    std::vector<std::string> argv = {TUNELET_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || chdir(work_.c_str()) != 0) _exit(125);
      dup2(out, 1);
      dup2(err, 2);
      if (fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
      }
      execv(cargv[0], cargv.data());
      _exit(126);
    }
    Result r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(outFile);
    r.err = ReadAll(errFile);
    return r;
  }

  fs::path Work(const std::string& name) const { return work_ / name; }
  std::string WriteWork(const std::string& name, const std::string& text) const {
    std::ofstream(Work(name), std::ios::binary) << text;
    return name;
  }

  // The program with pipes on its standard input and output (stderr to a file), cut off by SIGALRM after
  // kGuardSeconds so a run that would not end fails instead of hanging the suite.
  struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;
  };
  static constexpr unsigned kGuardSeconds = 60;

  Child Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {TUNELET_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {};
    const fs::path errFile = work_ / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0 || chdir(work_.c_str()) != 0) _exit(125);
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      dup2(err, 2);
      close(toChild[1]);
      close(fromChild[0]);
      alarm(kGuardSeconds);
      execv(cargv[0], cargv.data());
      _exit(126);
    }
    close(toChild[0]);
    close(fromChild[1]);
    return {pid, toChild[1], fromChild[0]};
  }

  // Writes `text` to the child's standard input.
  static bool Send(const Child& c, const std::string& text) {
    return write(c.in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // The child's standard output up to and including the line "}" that ends a dump; empty if it ended first or
  // went quiet for the guard's time.
  static std::string ReadDump(const Child& c) {
    std::string text;
    char ch = 0;
    while (true) {
      pollfd p{c.out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(kGuardSeconds * 1000)) <= 0 || read(c.out, &ch, 1) != 1) return {};
      text += ch;
      if (ch == '\n' && (text == "}\n" || text.ends_with("\n}\n"))) return text;
    }
  }

  // Closes the child's input, reads the rest of its output and waits for it.
  Result Finish(Child& c) const {
    if (c.in >= 0) close(c.in);
    Result r;
    char buf[4096];
    for (ssize_t n; (n = read(c.out, buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
    close(c.out);
    int status = 0;
    if (c.pid > 0 && waitpid(c.pid, &status, 0) == c.pid)
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = ReadAll(work_ / ".stderr");
    return r;
  }

  fs::path work_;
};

TEST_F(EndToEnd, PlayingTheKeyboardHoldsEveryExpectation) {
  const Result r = Run({"--headless", "--script", Script("play_keys.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  const Json dump = Json::Parse(ReadAll(Work("play.json")));
  EXPECT_EQ(dump["instrumentSelected"].string, "Flute");
  EXPECT_EQ(dump["gameMode"].string, "Freestyle");
  EXPECT_EQ(dump["status"].string, "Freestyle Flute");
  bool heldD = false;
  for (const Json& v : dump["voices"].items) {
    if (v["name"].string == "D") {
      EXPECT_EQ(v["clip"].string, "Audio/Instruments/fluted");
      heldD = v["playing"].boolean;
    }
  }
  EXPECT_TRUE(heldD);
}

TEST_F(EndToEnd, AChildPlaysHappyBirthdayKeyByKey) {
  const Result r = Run({"--headless", "--script", Script("happy_birthday.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Json dump = Json::Parse(ReadAll(Work("song.json")));
  EXPECT_EQ(dump["gameMode"].string, "SongPlay");
  EXPECT_EQ(dump["status"].string, "Learn A tune");
  EXPECT_EQ(dump["song"]["current"].string, "happyBirthday");
  EXPECT_EQ(dump["song"]["status"].string, "playing");
  EXPECT_EQ(dump["song"]["ptr"].number, 25);
}

// The objects of a dump by name.
std::map<std::string, const Json*> ObjectsByName(const Json& dump) {
  std::map<std::string, const Json*> out;
  for (const Json& o : dump["objects"].items) out.emplace(o["name"].string, &o);
  return out;
}

std::vector<double> Numbers(const Json& array) {
  std::vector<double> out;
  for (const Json& v : array.items) out.push_back(v.number);
  return out;
}

// Happy Birthday played to its end with a wrong key on the way, the confetti, the invitation, and the next tune
// chosen; the same run twice gives the same dumps, the burst included.
TEST_F(EndToEnd, ATunePlayedToItsCelebrationAndThenTheNextChosen) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    const Result r = Run({"--headless", "--script", Script("celebration.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "a jingle still to be made is no trouble";
    if (run == 0) {
      first = ReadAll(Work("end.json"));
      continue;
    }
    EXPECT_EQ(ReadAll(Work("end.json")), first) << "the burst is the same in every run";
  }

  const Json waiting = Json::Parse(ReadAll(Work("waiting.json")));
  auto o = ObjectsByName(waiting);
  const Json& lit = *o.at("noteC1");
  EXPECT_EQ(lit["motion"].string, "pulse");
  EXPECT_GT(lit["drawn"][2].number, lit["rect"][2].number * 1.05) << "drawn grown half way through its pulse";
  const std::vector<double> hit = Numbers(lit["rect"]);
  EXPECT_TRUE(o.at("noteB")->operator[]("motion").IsNull());

  const Json wrong = Json::Parse(ReadAll(Work("wrong.json")));  // kept: the names point into it
  o = ObjectsByName(wrong);
  EXPECT_EQ((*o.at("noteB"))["motion"].string, "wobble");
  EXPECT_EQ((*o.at("noteC1"))["motion"].string, "pulse") << "the lit key goes on waiting";

  const Json end = Json::Parse(ReadAll(Work("end.json")));
  o = ObjectsByName(end);
  EXPECT_TRUE((*o.at("celebration"))["active"].boolean);
  int flying = 0;
  for (const auto& [name, object] : o)
    if (name.starts_with("confetti") && (*object)["active"].boolean) ++flying;
  EXPECT_GE(flying, 24) << "a burst of confetti over the keyboard";
  EXPECT_TRUE((*o.at("celebrationStar"))["active"].boolean) << "and the star in front of it";
  EXPECT_EQ(Numbers((*o.at("noteC1"))["rect"]), hit) << "what a finger hits never moved";
  for (const auto& [name, object] : o)
    if (name.starts_with("note")) {
      EXPECT_NE((*object)["motion"].string, "pulse") << name << ": nothing waits (the last presses still bounce)";
    }
  EXPECT_EQ(end["status"].string, "Playing Happy Birthday");

  const Json after = Json::Parse(ReadAll(Work("after.json")));
  o = ObjectsByName(after);
  EXPECT_FALSE((*o.at("celebration"))["active"].boolean) << "over after about two seconds";
  EXPECT_EQ((*o.at("ButtonAlouette"))["motion"].string, "pulse") << "the tunes invite the next";
  EXPECT_EQ((*o.at("ButtonHappyBirthday"))["sprite"].string, "spSongButtonSel");
  EXPECT_EQ(after["status"].string, "Learn A tune");
  EXPECT_EQ(after["song"]["status"].string, "playing");
  EXPECT_EQ(after["song"]["ptr"].number, 25);

  const Json next = Json::Parse(ReadAll(Work("next.json")));
  o = ObjectsByName(next);
  EXPECT_EQ(next["song"]["current"].string, "twinkleStar");
  EXPECT_EQ((*o.at("ButtonTwinkleStar"))["sprite"].string, "spSongButtonSel");
  EXPECT_EQ((*o.at("ButtonHappyBirthday"))["sprite"].string, "spSongButton");
  EXPECT_TRUE((*o.at("ButtonAlouette"))["motion"].IsNull());
  EXPECT_EQ((*o.at("noteC1"))["motion"].string, "pulse");
}

// Every tune title, on every shape of screen a child holds: set in one size, in at most two lines of whole words,
// its letters inside the button's title area and clear of the picture above or beside them.
TEST_F(EndToEnd, TuneTitlesFitTheirButtonsInWholeWordsOnEveryScreen) {
  const auto rect = [](const Json& r) {
    return std::array<double, 4>{r[0].number, r[1].number, r[2].number, r[3].number};
  };
  const auto inside = [](const std::array<double, 4>& in, const std::array<double, 4>& out) {
    constexpr double kPixel = 1;  // the rounding to whole pixels
    return in[0] >= out[0] - kPixel && in[1] >= out[1] - kPixel && in[0] + in[2] <= out[0] + out[2] + kPixel &&
           in[1] + in[3] <= out[1] + out[3] + kPixel;
  };
  const auto apart = [](const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return a[0] + a[2] <= b[0] + 1 || b[0] + b[2] <= a[0] + 1 || a[1] + a[3] <= b[1] + 1 || b[1] + b[3] <= a[1] + 1;
  };
  for (const char* size : {"1280x800", "1024x768", "768x1024", "844x390", "390x844", "1920x1080"}) {
    SCOPED_TRACE(size);
    const Result run = Run({"--headless", "--size", size, "--script", Script("tune_titles.txt")});
    ASSERT_EQ(run.code, 0) << run.err;
    const Json dump = Json::Parse(ReadAll(Work("titles.json")));
    std::map<std::string, const Json*> byPath;
    for (const Json& o : dump["objects"].items) byPath[o["path"].string] = &o;
    std::set<long> lineHeights;  // in tenths of a pixel
    int buttons = 0;
    for (const auto& [path, o] : byPath) {
      if (path.rfind("Canvas/panelSongs/", 0) != 0 || (*o)["name"].string != "label") continue;
      ++buttons;
      const std::string button = path.substr(0, path.rfind('/'));
      const Json& lines = (*o)["lines"];
      ASSERT_TRUE(lines.size() == 1 || lines.size() == 2) << path << ": " << lines.size() << " lines";
      std::string joined;
      for (const Json& line : lines.items) joined += (joined.empty() ? "" : " ") + line.string;
      EXPECT_EQ(joined, (*o)["text"].string) << path << ": a word broken or lost";
      const auto letters = rect((*o)["textRect"]);
      EXPECT_TRUE(inside(letters, rect((*o)["rect"]))) << path << ": out of its title area";
      EXPECT_TRUE(inside(letters, rect((*byPath.at(button))["rect"]))) << path << ": out of its button";
      EXPECT_TRUE(apart(letters, rect((*byPath.at(button + "/picture"))["drawn"]))) << path << ": over the picture";
      lineHeights.insert(std::lround(letters[3] / static_cast<double>(lines.size()) * 10));
    }
    EXPECT_EQ(buttons, 26);
    EXPECT_EQ(lineHeights.size(), 1u) << "one size for every title";
  }
}

TEST_F(EndToEnd, RandomPlayFollowsTheSeed) {
  // The keys random play pressed, in the order of their voices.
  const auto notes = [&](const char* seed) {
    const Result r = Run({"--headless", "--script", Script("random_play.txt"), "--seed", seed});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string played;
    const Json dump = Json::Parse(r.out);
    for (const Json& v : dump["voices"].items) played += v["name"].string + " ";
    return played;
  };
  const std::string first = notes("5");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(notes("5"), first);
  EXPECT_NE(notes("6"), first);
}

TEST_F(EndToEnd, ScriptProblemsNameTheFileAndLine) {
  const struct {
    std::string script;
    int code;
    std::string err;
    bool ran;  // a bad line stops everything before the run; the others end a run, whose mix is still written
  } cases[] = {
      {"fails_at_line_9.txt", 1, ":9: expected instrumentSelected Violin, got Cello\n", true},
      {"bad_line_7.txt", 2, ":7: unknown command 'strum'\n", false},
      {"unknown_object.txt", 2, ":3: click: unknown object 'noteH'\n", true},
  };
  for (const auto& c : cases) {
    const std::string script = Script(c.script);
    const Result r = Run({"--headless", "--script", script, "--audio-out", "mix.wav"});
    EXPECT_EQ(r.code, c.code) << c.script;
    EXPECT_EQ(r.err, script + c.err) << c.script;
    EXPECT_FALSE(fs::exists(Work("never.json"))) << c.script << ": ran past the problem";
    EXPECT_EQ(fs::exists(Work("mix.wav")), c.ran) << c.script;
    fs::remove(Work("mix.wav"));
  }
}

TEST_F(EndToEnd, BackKeyQuitsAndTheMixIsStillWritten) {
  const Result r = Run({"--headless", "--script", Script("back_quits.txt"), "--audio-out", "quit.wav"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(Work("never.json")));
  const auto wav = ReadWavInfo(Work("quit.wav").string());
  ASSERT_TRUE(wav.riff);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.bits, 16);
  // Frames 0..10: the click, nine more, and the one that delivered the back key. 800 stereo 16-bit frames
  // each.
  EXPECT_EQ(wav.dataBytes, 11 * 800 * 4);
}

TEST_F(EndToEnd, ServiceCallsCarryTheirFrames) {
  const Result r = Run({"--headless", "--script", Script("banner.txt")});
  ASSERT_EQ(r.code, 0) << r.err;
  const Json calls = Json::Parse(ReadAll(Work("calls.json")))["calls"];
  Quillmark::Tunelet::TestSupport::ExpectStartUpCalls(calls);
}

TEST_F(EndToEnd, SameScriptSeedAndStepGiveTheSameBytes) {
  for (const std::vector<std::string>& step : {std::vector<std::string>{}, {"--frame-ms", "20"}}) {
    std::string dumps[2], wavs[2];
    for (int i = 0; i < 2; ++i) {
      const std::string wav = "run" + std::to_string(i) + ".wav";
      std::vector<std::string> args = {"--headless",  "--script", Script("session.txt"), "--seed", "42",
                                       "--audio-out", wav};
      args.insert(args.end(), step.begin(), step.end());
      const Result r = Run(args);
      ASSERT_EQ(r.code, 0) << r.err;
      dumps[i] = r.out;
      wavs[i] = ReadAll(Work(wav));
    }
    EXPECT_NO_THROW(Json::Parse(dumps[0]));
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_GT(wavs[0].size(), 48000u * 4 * 3) << "a few seconds of sound";
    EXPECT_TRUE(wavs[0] == wavs[1]) << "the WAV files differ";
  }
}

TEST_F(EndToEnd, CommandLineProblemsGetOneLineAndStatusTwo) {
  fs::create_directories(Work("adir"));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--audio-out", "x.wav"}, "tunelet: --script and --audio-out need --headless\n"},
      {{"--headless", "--tempo", "3"}, "tunelet: unknown option '--tempo' (see --help)\n"},
      {{"--headless", "--frame-ms", "0"}, "tunelet: --frame-ms: bad value '0' (milliseconds, 0.1 to 1000)\n"},
      {{"--headless", "--seed"}, "tunelet: --seed needs a value\n"},
      {{"--headless", "--script", "missing.txt"}, "tunelet: --script: no such file 'missing.txt'\n"},
      {{"--headless", "--script", "adir"}, "adir: cannot read\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  const Result unwritable = Run({"--headless", "--frame-ms", "1000", "--audio-out", "adir/nodir/x.wav"});
  EXPECT_EQ(unwritable.code, 2);
  EXPECT_EQ(unwritable.err.rfind("tunelet: --audio-out: cannot write 'adir/nodir/x.wav'", 0), 0u) << unwritable.err;
}

// A choice made in the privacy panel survives leaving the app by the back key: the next run with the same
// settings file starts with the switch off and consent revoked.
TEST_F(EndToEnd, APrivacyChoiceLeftByTheBackKeyIsKeptForTheNextRun) {
  const Result first =
      Run({"--headless", "--settings", "settings", "--script", Script("privacy_off_then_back.txt")});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_FALSE(fs::exists(Work("never.json"))) << "the back key ended the run";
  EXPECT_NE(ReadAll(Work("settings")).find("PrivacyPrefs = 0"), std::string::npos) << ReadAll(Work("settings"));

  const Result second = Run({"--headless", "--settings", "settings", "--script", Script("privacy_remembered.txt")});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.err, "");
  const Json dump = Json::Parse(ReadAll(Work("second.json")));
  ASSERT_EQ(dump["consent"].type, Json::Type::Bool);
  EXPECT_FALSE(dump["consent"].boolean);
  EXPECT_EQ(dump["settings"]["PrivacyPrefs"].number, 0);
  std::vector<std::string> consent;
  for (const Json& c : dump["calls"].items)
    if (c["call"].string == "GrantConsent" || c["call"].string == "RevokeConsent")
      consent.push_back(c["call"].string);
  EXPECT_EQ(consent, std::vector<std::string>{"RevokeConsent"}) << "never granted in between";
}

// The house ads, switched off by a grown-up, stay off in the next run: no banner, no full-screen ad, and the
// play surface takes the banner's strip in both.
TEST_F(EndToEnd, TheAdsSwitchIsKeptForTheNextRun) {
  const auto adsGone = [](const Json& dump, const char* run) {
    EXPECT_EQ(dump["screen"]["bannerStrip"].type, Json::Type::Null) << run;
    EXPECT_FALSE(dump["screen"]["banner"].boolean) << run;
    EXPECT_EQ(dump["screen"]["interstitial"].type, Json::Type::Null) << run;
    const Json& play = dump["screen"]["play"];
    EXPECT_EQ(play.items.at(3).number, dump["screen"]["size"].items.at(1).number)
        << run << ": the play surface, whole";
    for (const Json& c : dump["calls"].items) EXPECT_NE(c["call"].string, "ShowBanner") << run;
  };
  const Result first = Run({"--headless", "--settings", "settings", "--script", Script("ads_off.txt")});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_NE(ReadAll(Work("settings")).find("showAds = 0"), std::string::npos) << ReadAll(Work("settings"));
  adsGone(Json::Parse(ReadAll(Work("off.json"))), "the run that switched them off");

  const Result second = Run({"--headless", "--settings", "settings", "--script", Script("ads_remembered.txt")});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.err, "");
  adsGone(Json::Parse(ReadAll(Work("second.json"))), "the next run");
}

// The child lock, switched on by a grown-up, is kept for the next run, where only a 2 s hold leaves; locking a
// run from the command line leaves the stored setting alone.
TEST_F(EndToEnd, TheChildLockIsKeptAndOnlyAHoldLeaves) {
  const Result first = Run({"--headless", "--settings", "settings", "--script", Script("child_lock_on.txt")});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_NE(ReadAll(Work("settings")).find("childLock = 1"), std::string::npos) << ReadAll(Work("settings"));
  const Json held = Json::Parse(ReadAll(Work("held.json")));
  int dots = -1;
  bool badge = false;
  for (const Json& o : held["objects"].items) {
    if (o["path"].string == "childLock/childLockBadge") badge = o["active"].boolean;
    if (o["path"].string == "childLock/childLockBadge/childLockRing") dots = 0;
    if (o["path"].string.rfind("childLock/childLockBadge/childLockRing/", 0) == 0)
      dots += o["sprite"].string == "spChildLockDot";
  }
  EXPECT_TRUE(badge) << "the lock shows in the corner";
  EXPECT_EQ(dots, 0) << "a hold let go at 1.9 s leaves the ring empty";

  const Result second =
      Run({"--headless", "--settings", "settings", "--script", Script("child_lock_remembered.txt")});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(fs::exists(Work("locked.json"))) << "a tap of Escape did not end the run";
  EXPECT_FALSE(fs::exists(Work("never.json"))) << "the hold ended the run";
  fs::remove(Work("locked.json"));

  std::ofstream(Work("unlocked")) << "childLock = 0\n";
  const Result forced = Run(
      {"--headless", "--child-lock", "--settings", "unlocked", "--script", Script("child_lock_for_the_run.txt")});
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_TRUE(fs::exists(Work("locked.json"))) << "the back key did not end the locked run";
  EXPECT_FALSE(fs::exists(Work("never.json"))) << "switched off, Escape quit at once";
}

TEST_F(EndToEnd, HelpAndTheDefaultRun) {
  const Result help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: tunelet --headless", 0), 0u);

  const Result plain = Run({"--headless", "--frame-ms", "500", "--audio-out", "ten.wav"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(ReadWavInfo(Work("ten.wav").string()).dataBytes, 10 * 48000 * 4);
}

// Devices that never end are refused at their first bad line: the NUL of /dev/zero, a line too long or binary
// bytes from /dev/urandom. The guard turns a run that reads on into a failure (status 128 + SIGALRM).
TEST_F(EndToEnd, ScriptsThatNeverEndAreRefusedAtOnce) {
  const struct {
    std::vector<std::string> args;
    std::string err;  // the start of the message
  } cases[] = {
      {{"--headless", "--script", "/dev/zero"}, "/dev/zero:1: a NUL byte: binary data, not a script\n"},
      {{"--headless", "--script", "/dev/urandom"}, "/dev/urandom:"},
      {{"--headless", "--script", "/dev/zero", "--audio-out", "zero.wav"}, "/dev/zero:1: a NUL byte"},
      {{"--inspect", "PlatformHelper", "--script", "/dev/urandom"}, "/dev/urandom:"},
  };
  for (const auto& c : cases) {
    Child child = Start(c.args);
    ASSERT_GT(child.pid, 0);
    const Result r = Finish(child);
    EXPECT_EQ(r.code, 2) << c.args[2] << ": " << r.err.substr(0, 200);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err.substr(0, 200);
    EXPECT_EQ(r.out, "");
  }
}

// `--script -` runs each line as it arrives: the dump after the first lines comes back before the test writes
// the rest, and a bad line later in the pipe stops the run there, after what ran.
TEST_F(EndToEnd, AScriptFedThroughAPipeRunsAsItIsWritten) {
  Child child = Start({"--headless", "--script", "-", "--audio-out", "piped.wav"});
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(Send(child, "# from the test\nclick pianoBtn\nframes 3\ndump\n"));
  const std::string first = ReadDump(child);
  ASSERT_FALSE(first.empty()) << "no dump while the pipe is still open";
  const Json dump = Json::Parse(first);
  EXPECT_EQ(dump["frame"].number, 3);
  EXPECT_EQ(dump["instrumentSelected"].string, "Piano");

  ASSERT_TRUE(Send(child, "expect instrumentSelected Piano\nframes 2\ndump\nfrobnicate\nframes 100\n"));
  const Result r = Finish(child);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "<stdin>:8: unknown command 'frobnicate'\n");
  EXPECT_EQ(Json::Parse(r.out)["frame"].number, 5);
  EXPECT_EQ(ReadWavInfo(Work("piped.wav").string()).dataBytes, 6 * 800 * 4) << "frames 0..5, not the 100 after";

  Child clean = Start({"--headless", "--script", "-"});
  ASSERT_TRUE(Send(clean, "frames 2\nexpect gameMode Freestyle\nkey a\n"));
  const Result ok = Finish(clean);
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
}

// --audio-out while the run goes: what a run stopped by a signal, killed outright or out of disk leaves behind.
// The writer holds one 32 KiB buffer of sound and brings the header's sizes up to date every second of it.
constexpr int64_t kHeaderBytes = 44;
constexpr int64_t kFrameBytes = 4;
constexpr int64_t kMostUnheaded = (48000 + 8192) * kFrameBytes;

int64_t FileBytes(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Polls until `p` holds at least `bytes`; false after a minute.
bool WaitForBytes(const fs::path& p, int64_t bytes) {
  for (int i = 0; i < 60 * 200; ++i) {
    if (FileBytes(p) >= bytes) return true;
    usleep(5000);
  }
  return false;
}

// A WAV any player takes: our format, sizes that agree, and no more sound counted than the file holds.
::testing::AssertionResult Playable(const Quillmark::Tunelet::TestSupport::WavInfo& w) {
  if (!w.riff || w.channels != 2 || w.rate != 48000 || w.bits != 16)
    return ::testing::AssertionFailure() << "not a 48 kHz stereo 16-bit WAV";
  if (w.riffBytes != 36 + w.declaredDataBytes)
    return ::testing::AssertionFailure() << "RIFF size " << w.riffBytes << " for " << w.declaredDataBytes;
  if (w.declaredDataBytes % kFrameBytes != 0)
    return ::testing::AssertionFailure() << "part of a frame: " << w.declaredDataBytes;
  if (kHeaderBytes + w.declaredDataBytes > w.fileBytes)
    return ::testing::AssertionFailure() << w.declaredDataBytes << " bytes of sound counted in " << w.fileBytes;
  return ::testing::AssertionSuccess();
}

TEST_F(EndToEnd, SigintOrSigtermEndsTheRunWithTheWavComplete) {
  const std::string hour = WriteWork("hour.txt", "wait 3600\n");
  const struct {
    const char* what;
    int signal;
    bool piped;
  } cases[] = {
      {"SIGTERM in a long wait", SIGTERM, false},
      {"SIGINT while it waits for its next line", SIGINT, true},
  };
  for (const auto& c : cases) {
    const fs::path wav = Work("stopped.wav");
    fs::remove(wav);
    Child child = Start({"--headless", "--script", c.piped ? "-" : hour, "--audio-out", "stopped.wav"});
    ASSERT_GT(child.pid, 0);
    if (c.piped) {
      ASSERT_TRUE(Send(child, "frames 30\ndump\n"));
      ASSERT_FALSE(ReadDump(child).empty()) << c.what;
    } else {
      ASSERT_TRUE(WaitForBytes(wav, kHeaderBytes + 100000)) << c.what;
    }
    kill(child.pid, c.signal);
    const Result r = Finish(child);
    EXPECT_EQ(r.code, 128 + c.signal) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    const auto w = ReadWavInfo(wav.string());
    EXPECT_TRUE(Playable(w)) << c.what;
    EXPECT_EQ(w.declaredDataBytes, w.fileBytes - kHeaderBytes) << c.what << ": the header counts all of it";
    // The 30 frames' sound, the part still buffered when the signal came included.
    if (c.piped) {
      EXPECT_EQ(w.declaredDataBytes, 30 * 800 * kFrameBytes);
    }
  }
}

TEST_F(EndToEnd, ARunKilledAtAnyMomentLeavesAPlayableWav) {
  const std::string hour = WriteWork("hour.txt", "wait 3600\n");
  std::mt19937 random(std::random_device{}());
  for (int i = 0; i < 4; ++i) {
    const int ms = std::uniform_int_distribution<int>(0, 700)(random);
    SCOPED_TRACE("killed " + std::to_string(ms) + " ms after the WAV was made");
    const fs::path wav = Work("killed.wav");
    fs::remove(wav);
    Child child = Start({"--headless", "--script", hour, "--audio-out", "killed.wav"});
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(WaitForBytes(wav, kHeaderBytes));
    usleep(static_cast<useconds_t>(ms) * 1000);
    kill(child.pid, SIGKILL);
    const Result r = Finish(child);
    EXPECT_EQ(r.code, 128 + SIGKILL);
    const auto w = ReadWavInfo(wav.string());
    EXPECT_TRUE(Playable(w));
    EXPECT_LT(w.fileBytes - kHeaderBytes - w.declaredDataBytes, kMostUnheaded) << "sound the header left out";
  }
}

TEST_F(EndToEnd, AFullDiskStopsTheRunWithOneLineAndTheWavSoFar) {
  // Not on a frame's edge, so the last write ends inside a frame.
  constexpr rlim_t kLimit = 100001;
  const Result r = Run(
      {"--headless", "--script", WriteWork("minute.txt", "wait 60\ndump never.json\n"), "--audio-out", "full.wav"},
      kLimit);
  EXPECT_EQ(r.code, 1);
  // 24,989 whole frames fit: half a second.
  EXPECT_EQ(r.err, "tunelet: --audio-out: cannot write 'full.wav': File too large; it holds the first 0.5 s\n");
  EXPECT_FALSE(fs::exists(Work("never.json"))) << "the run went on with nowhere to put its sound";
  const auto w = ReadWavInfo(Work("full.wav").string());
  EXPECT_TRUE(Playable(w));
  EXPECT_EQ(w.fileBytes, 100000) << "the part of a frame is cut off";
  EXPECT_EQ(w.declaredDataBytes, 100000 - kHeaderBytes);

  // The settings' writer meets the same limit: one line, the run goes on, and the choice lasts for the run.
  const Result settings =
      Run({"--headless", "--settings", "settings", "--script", Script("privacy_off_then_back.txt")},
          100);  // under the line it says, over the file it writes
  EXPECT_EQ(settings.code, 0) << settings.err;
  EXPECT_NE(settings.err.find("cannot save the settings to settings: File too large; keeping them for this run\n"),
            std::string::npos)
      << settings.err;
}

}  // namespace
