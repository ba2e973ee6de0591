#include "cli/app_main.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "app/child_lock.hpp"
#include "automation/fields.hpp"
#include "cli/assets_dir.hpp"
#include "cli/inspect.hpp"
#include "cli/runner.hpp"
#include "cli/script.hpp"
#include "kit/fairlens/fairlens.hpp"
#include "platform/audio/audio_constants.hpp"
#include "platform/audio/clip.hpp"
#include "platform/audio/wav_stream.hpp"
#include "platform/frame_driver.hpp"

namespace Quillmark::Tunelet::Cli {

using Automation::GameModeNames;
using Automation::InstrumentNames;
using Automation::SongPlayStatusNames;

namespace {

namespace fs = std::filesystem;

// Without a script the run ends when the app quits or after this much frame time: at most 100,000 frames.
constexpr double kDefaultRunSeconds = 10;
// The frame step's range: at the smallest, a script's longest wait (kMaxWaitSeconds) is 36,000,000 frames.
constexpr double kMinFrameMs = 0.1;
constexpr double kMaxFrameMs = 1000;
// The largest --size: an 8K screen. The smallest is the window's own (window_options.hpp).
constexpr int kMaxWidth = 7680, kMaxHeight = 4320;
// How messages name a script read from standard input.
constexpr const char* kStdinName = "<stdin>";

struct Options {
  bool help = false;
  bool headless = false;
  std::optional<std::string> script;
  uint64_t seed = 1;
  double frameSeconds = 1.0 / 60;
  std::optional<std::string> audioOut;
  std::string assets = DefaultAssetsDir().string();
  int width = Platform::Sdl::WindowOptions{}.width, height = Platform::Sdl::WindowOptions{}.height;
  bool sizeGiven = false;
  bool fullscreen = false;
  int audioBuffer = Platform::Sdl::WindowOptions{}.audioBufferFrames;
  Platform::AudioRest audioRest = Platform::AudioRest::Auto;
  std::string audioSink;
  bool ads = true;
  Platform::Sdl::Renderer renderer = Platform::Sdl::WindowOptions{}.renderer;
  std::string snapshotFile;
  std::string settingsFile;
  bool childLock = false;
  std::optional<std::string> inspect;  // empty: list the types
  bool lightTheme = false;
};

// Thrown for a bad command line; the text is the one line to print.
struct UsageError {
  std::string message;
};

// A figure as the help and the messages write it: 3, 0.1, 1000.
std::string Figure(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// "320x200 to 7680x4320": the sizes --size takes.
std::string SizeRange() {
  return std::to_string(Platform::Sdl::kMinWindowWidth) + "x" + std::to_string(Platform::Sdl::kMinWindowHeight) +
         " to " + std::to_string(kMaxWidth) + "x" + std::to_string(kMaxHeight);
}

// "16 to 8192": the blocks --audio-buffer takes, the ones a sound device is asked for.
std::string BufferRange() {
  return std::to_string(Platform::kMinDeviceBlockFrames) + " to " + std::to_string(Platform::kMaxDeviceBlockFrames);
}

// "0.1 to 1000": the frame steps --frame-ms takes.
std::string FrameMsRange() { return Figure(kMinFrameMs) + " to " + Figure(kMaxFrameMs); }

// "label: a b c" with the names wrapped to the help's width, continuation lines indented under the first
// name.
std::string ValueList(const std::string& label, const std::vector<std::string>& names) {
  constexpr size_t kIndent = 30, kWidth = 92;
  std::string out = std::string(kIndent, ' ') + label + ":";
  const size_t hang = out.size() + 1;
  size_t column = out.size();
  for (const auto& n : names) {
    if (column + 1 + n.size() > kWidth) {
      out += "\n" + std::string(hang - 1, ' ');
      column = hang - 1;
    }
    out += " " + n;
    column += 1 + n.size();
  }
  return out + "\n";
}

// How an option takes its value.
enum class Takes {
  Nothing,   // a switch: "--fullscreen"; "--fullscreen=x" is refused
  Value,     // the next argument or what follows '='; an option in its place means it was left out
  Optional,  // as Value, but a following option (anything starting with '-') is not one: "--inspect"
};

// One command-line option: how the parser reads it, what it sets, and its lines of the help, in the help's
// order. `apply` throws UsageError for a value out of its range.
struct OptionRow {
  std::vector<std::string> names;  // the first is the one the help and the messages use
  std::string shown;               // as the help's first column shows it
  Takes takes;
  void (*apply)(Options& o, const std::string& value);
  std::vector<std::string> help;  // the help's lines beside it
};

// A whole number in [min, max], or UsageError with `what`.
int WholeIn(const std::string& v, int min, int max, const std::string& what) {
  int n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || n < min || n > max)
    throw UsageError{what};
  return n;
}

const std::vector<OptionRow>& OptionTable() {
  const Platform::Sdl::WindowOptions window;
  const std::string hold = Figure(ChildLock::kHoldSeconds);
  const std::string rest = Figure(Platform::DriverOptions{}.quietBeforeAudioRest);
  const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
  static const std::vector<OptionRow> table = {
      {{"--size"},
       "--size WxH",
       Takes::Value,
       [](Options& o, const std::string& v) {
         const size_t x = v.find('x');
         int w = 0, h = 0;
         const auto whole = [](std::string_view s, int& n) {
           const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
           return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
         };
         if (x == std::string::npos || !whole(std::string_view(v).substr(0, x), w) ||
             !whole(std::string_view(v).substr(x + 1), h) || w < Platform::Sdl::kMinWindowWidth ||
             h < Platform::Sdl::kMinWindowHeight || w > kMaxWidth || h > kMaxHeight)
           throw UsageError{"--size: bad size '" + v + "' (WxH, from " + SizeRange() + ")"};
         o.width = w;
         o.height = h;
         o.sizeGiven = true;
       },
       {"window size in pixels, " + SizeRange() + " (default " + size + ",",
        "at most 90 % of the screen); headless: the size screenshots and the", "dump's rects are in"}},
      {{"--fullscreen"},
       "--fullscreen",
       Takes::Nothing,
       [](Options& o, const std::string&) { o.fullscreen = true; },
       {"start full screen"}},
      {{"--audio-buffer"},
       "--audio-buffer N",
       Takes::Value,
       [](Options& o, const std::string& v) {
         o.audioBuffer = WholeIn(v, Platform::kMinDeviceBlockFrames, Platform::kMaxDeviceBlockFrames,
                                 "--audio-buffer: bad value '" + v + "' (frames, " + BufferRange() + ")");
       },
       {"the block sound is written in, in frames, " + BufferRange() + " (default " +
        std::to_string(window.audioBufferFrames) + ")"}},
      {{"--audio-sink"},
       "--audio-sink NAME",
       Takes::Value,
       [](Options& o, const std::string& v) {
         o.audioSink = v;
         if (o.audioSink.empty()) throw UsageError{"--audio-sink: empty name"};
       },
       {"where the sound goes: pulse (the sound server), sdl (SDL's audio) or null",
        "(nowhere); default: the first of pulse and sdl that opens"}},
      {{"--audio-rest"},
       "--audio-rest HOW",
       Takes::Value,
       [](Options& o, const std::string& v) {
         using Platform::AudioRest;
         const std::pair<const char*, AudioRest> ways[] = {{"auto", AudioRest::Auto},
                                                           {"quiet", AudioRest::Quiet},
                                                           {"close", AudioRest::Close},
                                                           {"pause", AudioRest::Pause},
                                                           {"keep", AudioRest::Keep}};
         for (const auto& [word, way] : ways)
           if (v == word) {
             o.audioRest = way;
             return;
           }
         throw UsageError{"--audio-rest: bad value '" + v + "' (auto, quiet, close, pause or keep)"};
       },
       {"what the sound does after " + rest + " s of quiet: auto (default: the sound server's",
        "stream is corked, still open, SDL's audio is let go of), quiet (corked),",
        "close, pause, or keep (play silence); with the sound server's stream",
        "corked, the first note after a rest is as prompt as any"}},
      {{"--no-ads"},
       "--no-ads",
       Takes::Nothing,
       [](Options& o, const std::string&) { o.ads = false; },
       {"leave every advertising request unanswered; the play surface then takes",
        "the banner's strip (headless: the dump and screenshots show it so)"}},
      {{"--renderer"},
       "--renderer HOW",
       Takes::Value,
       [](Options& o, const std::string& v) {
         if (v == "software")
           o.renderer = Platform::Sdl::Renderer::Software;
         else if (v == "accelerated")
           o.renderer = Platform::Sdl::Renderer::Accelerated;
         else
           throw UsageError{"--renderer: bad value '" + v + "' (software or accelerated)"};
       },
       {"how the window draws: software (default: SDL's own renderer, no GPU driver",
        "loaded, the smallest and quickest to start) or accelerated (the GPU's, when", "there is one)"}},
      {{"--snapshot-file"},
       "--snapshot-file F",
       Takes::Value,
       [](Options& o, const std::string& v) { o.snapshotFile = v; },
       {"F12 in the window writes what it shows to F as PNG"}},
      {{"--headless"},
       "--headless",
       Takes::Nothing,
       [](Options& o, const std::string&) { o.headless = true; },
       {"run without a window"}},
      {{"--script"},
       "--script FILE",
       Takes::Value,
       [](Options& o, const std::string& v) { o.script = v; },
       {"run the commands in FILE (see below); '-' reads standard input; without a",
        "script the run lasts until the app quits or for " + Figure(kDefaultRunSeconds) + " s of frames"}},
      {{"--seed"},
       "--seed N",
       Takes::Value,
       [](Options& o, const std::string& v) {
         const char* end = v.data() + v.size();
         const auto r = std::from_chars(v.data(), end, o.seed);
         if (v.empty() || r.ec != std::errc() || r.ptr != end)
           throw UsageError{"--seed: bad number '" + v + "' (a whole number, 0 to 18446744073709551615)"};
       },
       {"random seed, a whole number, 0 to 18446744073709551615 (default 1)"}},
      {{"--frame-ms"},
       "--frame-ms MS",
       Takes::Value,
       [](Options& o, const std::string& v) {
         double ms = 0;
         const char* end = v.data() + v.size();
         const auto r = std::from_chars(v.data(), end, ms, std::chars_format::fixed);
         if (v.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(ms) || ms < kMinFrameMs ||
             ms > kMaxFrameMs)
           throw UsageError{"--frame-ms: bad value '" + v + "' (milliseconds, " + FrameMsRange() + ")"};
         o.frameSeconds = ms / 1000;
       },
       {"frame step in milliseconds, " + FrameMsRange() + " (default 1000/60)"}},
      {{"--audio-out"},
       "--audio-out FILE",
       Takes::Value,
       [](Options& o, const std::string& v) {
         o.audioOut = v;
         if (o.audioOut->empty()) throw UsageError{"--audio-out: empty file name"};
       },
       {"write the mix there as 48 kHz stereo 16-bit WAV while the run goes,",
        "completed when it ends however it ends (the script's end, the app",
        "quitting, a failed expectation, a bad line from a pipe, SIGINT or",
        "SIGTERM); its header is brought up to date every second of sound, so",
        "even a killed run leaves a WAV that plays. A file that cannot be made",
        "is reported at the end, with status 2; a disk that fills stops the run",
        "(status 1) with a WAV of what fitted; past 4 GiB (about 6 h 12 min),",
        "the most a WAV file holds, the sound is left out, said on one line"}},
      {{"--assets"},
       "--assets DIR",
       Takes::Value,
       [](Options& o, const std::string& v) { o.assets = v; },
       {"the assets directory (default: found beside the program)"}},
      {{"--settings"},
       "--settings FILE",
       Takes::Value,
       [](Options& o, const std::string& v) {
         o.settingsFile = v;
         if (o.settingsFile.empty()) throw UsageError{"--settings: empty file name"};
       },
       {"keep the settings in FILE (one \"key = integer\" a line); the window's",
        "default is ~/.config/tunelet/settings, headless keeps them in memory"}},
      {{"--child-lock"},
       "--child-lock",
       Takes::Nothing,
       [](Options& o, const std::string&) { o.childLock = true; },
       {"lock this run, whatever the stored setting (the grown-ups' corner has",
        "its switch): Escape or Back quits only when held for " + hold + " s, and the",
        "window's close button only shows how to leave; SIGINT and SIGTERM still", "quit at once"}},
      {{"--inspect"},
       "--inspect [TYPE]",
       Takes::Optional,
       [](Options& o, const std::string& v) { o.inspect = v; },
       {"print TYPE's fields, values, inspector annotations and what an inspector",
        "draws of them, as JSON, from the scene once built (and after --script);",
        "no TYPE: list the types that can be inspected"}},
      {{"--light-theme"},
       "--light-theme",
       Takes::Nothing,
       [](Options& o, const std::string&) { o.lightTheme = true; },
       {"the annotations' theme colours of the editor's light skin (default dark)"}},
      {{"--help", "-h"},
       "--help",
       Takes::Nothing,
       [](Options& o, const std::string&) { o.help = true; },
       {"this text"}},
  };
  return table;
}

// The options' part of the help: each row's first column padded to where the text begins, its further lines
// under the first.
std::string OptionsHelp() {
  constexpr size_t kTextColumn = 22;
  std::string out;
  for (const OptionRow& row : OptionTable()) {
    std::string first = "  " + row.shown;
    first.resize(std::max(kTextColumn, first.size() + 1), ' ');
    for (size_t i = 0; i < row.help.size(); ++i)
      out += (i ? std::string(kTextColumn, ' ') : first) + row.help[i] + "\n";
  }
  return out;
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& r : OptionTable())
      if (std::find(r.names.begin(), r.names.end(), arg) != r.names.end()) row = &r;
    if (!row) {
      if (arg.rfind("-", 0) == 0) throw UsageError{"unknown option '" + args[i] + "' (see --help)"};
      throw UsageError{"unexpected argument '" + arg + "' (see --help)"};
    }
    std::string value;
    switch (row->takes) {
      case Takes::Nothing:
        if (inlineValue) throw UsageError{arg + " takes no value"};
        break;
      case Takes::Value:
        if (inlineValue) {
          value = *inlineValue;
        } else {
          // An option in place of the value means the value was left out.
          if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) throw UsageError{arg + " needs a value"};
          value = args[++i];
        }
        break;
      case Takes::Optional:
        // A following option is not the value.
        if (inlineValue)
          value = *inlineValue;
        else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0)
          value = args[++i];
        break;
    }
    row->apply(o, value);
    if (o.help) return o;  // the usage wins over whatever follows
  }
  return o;
}

// Where a script comes from: a regular file is checked whole before the run; standard input, a pipe, a FIFO or
// a device is read and run a line at a time, as whoever writes into it goes on.
struct ScriptSource {
  std::ifstream file;
  std::istream* in = nullptr;
  std::string name;  // as messages name it
  bool whole = true;
};

// Opens the script, or says why not in `error`.
bool OpenScript(const std::string& path, ScriptSource& source, std::string* error) {
  if (path == "-") {
    source.in = &std::cin;
    source.name = kStdinName;
    source.whole = false;
    return true;
  }
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    *error = "tunelet: --script: no such file '" + path + "'";
    return false;
  }
  *error = path + ": cannot read";
  if (fs::is_directory(status)) return false;
  source.file.open(path, std::ios::binary);
  if (!source.file) return false;
  source.in = &source.file;
  source.name = path;
  source.whole = fs::is_regular_file(status);
  error->clear();
  return true;
}

// The signal that asked the run to stop, 0 for none. The handler only stores it (all a handler may safely do); the
// run looks between frames and then ends as after its last command, so the WAV is completed.
volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal) { gStopSignal = signal; }

// SIGINT and SIGTERM stop the run it lives for, instead of killing it with the WAV's header still counting what
// the last update counted; what was there before is put back after.
class StopSignals {
 public:
  StopSignals() {
    gStopSignal = 0;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a run waiting for its next script line on standard input stops waiting.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &saved_[0]);
    sigaction(SIGTERM, &action, &saved_[1]);
  }
  ~StopSignals() {
    sigaction(SIGINT, &saved_[0], nullptr);
    sigaction(SIGTERM, &saved_[1], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  static int received() { return gStopSignal; }

 private:
  struct sigaction saved_[2] = {};
};

std::string SoundSeconds(int64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(frames) / Platform::kMixRate);
  return text;
}

// Completes the WAV and says in one line what went wrong with it; the run's status, changed if it did.
int EndAudio(Platform::WavStream& wav, const std::string& file, const std::string& openError, int code,
             std::ostream& err) {
  const std::string prefix = "tunelet: --audio-out: ";
  if (!openError.empty()) {
    err << prefix << "cannot write '" << file << "': " << openError << '\n';
    return kExitBadInput;
  }
  if (!wav.Close()) {
    // The run stopped at the failed write; the file is a WAV of what reached it.
    err << prefix << "cannot write '" << file << "': " << wav.error() << "; it holds the first "
        << SoundSeconds(wav.framesWritten()) << '\n';
    return code == kExitOk ? kExitExpectationFailed : code;
  }
  if (wav.cut())
    err << prefix << "'" << file << "' holds the first " << SoundSeconds(wav.framesWritten())
        << ", the most a WAV file can (4 GiB); the rest of the run was not recorded\n";
  return code;
}

}  // namespace

std::string Usage() {
  // The figures the help gives are read where they live, so the text never says other than the program does;
  // the options' lines come from the table the parser reads.
  const std::string hold = Figure(ChildLock::kHoldSeconds);
  return R"(Usage: tunelet --headless [--script FILE] [--seed N] [--frame-ms MS] [--audio-out FILE.wav] [--size WxH]
       tunelet --inspect [TYPE] [--light-theme] [--script FILE]
       tunelet [--size WxH] [--fullscreen] [--audio-buffer N] [--audio-sink NAME] [--audio-rest HOW]
               [--no-ads] [--renderer software|accelerated] [--snapshot-file FILE.png]
All take [--assets DIR], [--seed N], [--settings FILE] and [--child-lock].

Without --headless Tunelet opens its window and plays through the sound server; keys A S D F G H J K
play C to C2, F11 switches full screen, Escape quits (with the child lock on: held for )" +
         hold + R"( s). With
--headless it runs the one screen with no window and no sound device, one fixed frame step at a time.

)" + OptionsHelp() +
         R"(An option's value is the next argument or follows '=' (--seed=7). Given twice, the last wins.
The same script, seed and frame step give the same dump and WAV bytes.

Script: one command a line. '#' starts a comment anywhere on a line, TEXT included; blank
lines are ignored. NAME is an object name (the first one in scene order) or a path a/b/c.
A line is at most 4096 bytes, a script at most 4 MiB, and a NUL byte is refused. A regular
file is checked whole before anything runs; standard input ('-', named <stdin> in messages),
a pipe or a FIFO is read and run a line at a time, as it is written.
  frames N                  run N frames, 0 to 10000000
  wait SECONDS              run frames until SECONDS of frame time have passed, 0 to 3600
                            (decimals like 1.5, no exponent)
  move NAME                 mouse pointer to NAME's centre
  down NAME, up NAME        mouse pointer to NAME's centre, then the button down or up
  click NAME                down, one frame, then up (the up is delivered by the next frame)
  touch ID NAME             finger ID (0 to 1000000) touches NAME's centre, or slides there
                            if it is already down
  lift ID                   finger ID leaves the screen
  back                      the back key goes down (with the child lock on it stays held
                            until key-up back)
  key NAME                  a keyboard key is tapped, down and up in the next frame (escape,
                            space, a letter: a s d f g h j k play C to C2)
  key-down NAME, key-up NAME
                            a keyboard key goes down, and stays down until its key-up
  close                     the window's close button is pressed
  expect-text NAME TEXT     the first text label on NAME or below it reads TEXT: the rest of
                            the line after one space, trailing blanks dropped; no TEXT: empty
  expect-sprite NAME SPRITE the image on NAME shows SPRITE (none: no sprite)
  expect-voices N [NOTE]    N voices under notesContainer (only those named NOTE), 0 to 10000
  expect FIELD VALUE        FIELD one of:
)" +
         [] {
           std::string fields;
           fields += ValueList("gameMode", GameModeNames());
           fields += ValueList("instrumentSelected", InstrumentNames());
           fields += ValueList("songPlayStatus", SongPlayStatusNames());
           fields += std::string(30, ' ') + "SongPlayptr: an integer; stepthru: true false\n";
           return fields;
         }() +
         R"(  region in|out|unknown     every privacy-region question asked so far gets this answer,
                            heard in the next frame
  analytics ok URL          the next analytics fetch answers with URL (the rest of the line,
  analytics fail TEXT       any text) or fails with TEXT
  expect-call SERVICE CALL [ARGS]
                            a call recorded since the last matched expect-call is SERVICE.CALL,
                            with exactly ARGS (one a word) if given; later ones look past it
  expect-setting KEY VALUE  the settings hold the integer VALUE under KEY (absent: none)
  answer TEXT               click the button reading TEXT of the dialog on top (the grown-up's
                            sum: its answers are numbers); none reads it: an expectation failed
  invoke NAME METHOD        call METHOD by name on NAME's inspectable component; a missing
                            one is reported on one line and the script goes on
  screenshot FILE           draw the screen at the --size into FILE as PNG (no display needed)
  dump [FILE]               a JSON snapshot to FILE (from the working directory) or stdout
Input commands queue device events; the next frame that runs delivers them in order. expect*
and dump look at the state after the frames run so far. Events still queued when the script
ends get one more frame. The run stops after the frame in which the app quits.

Dump: frame (index of the last frame run, -1 before the first), time (its clock time), status
(the status line), gameMode, instrumentSelected, song {status, ptr, stepthru, current},
screen {size, surface (layout pixels), play (its rect), bannerStrip (null without ads), banner (shown),
interstitial (null, or {rect, close}: up, it takes every touch, click and key; back closes it)},
objects [{path, name, active, sprite, text, rect [x, y, w, h] in window pixels at --size, drawn,
motion, and for a text its lines and the textRect its letters take}] in scene order,
voices [{name, clip, volume, playing}], settings {key: value} (a --settings file's as it holds
them), consent (the ads' last consent: true, false or null), animators [{path, state, speed,
flags {name: bool}}] and dialogs [{path, title, message, buttons [{name, shown, text}]}] in
scene order, calls [{frame, service, call, args}].

Exit status:
  0  the script ended, or the app quit, with every expectation held
  1  an expectation failed: "FILE:LINE: expected ..., got ..." and the run stops there
  2  a bad command line ("tunelet: ..."); an unreadable script ("FILE: cannot read"); a bad,
     too long or out-of-range script line ("FILE:LINE: ...", found before anything runs, or
     when it is read from a pipe); an unknown object or a dump
     file that cannot be written ("FILE:LINE: ...", when the line runs); --audio-out not
     writable (at the end)
  1  also --audio-out not written to the end: a full disk ("tunelet: --audio-out: ...")
  130, 143  stopped by SIGINT or SIGTERM, with --audio-out (whose WAV is then complete)
)";
}

int RunTunelet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Programs& programs) {
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& e) {
    err << "tunelet: " << e.message << '\n';
    return kExitBadInput;
  }
  if (options.help) {
    out << Usage();
    return kExitOk;
  }
  std::error_code ec;
  if (!fs::is_directory(options.assets, ec)) {
    err << "tunelet: --assets: no such directory '" << options.assets << "'\n";
    return kExitBadInput;
  }
  // The editor skin is the kit's one switch; a run sets it for itself only.
  struct SkinForRun {
    bool saved = Kit::Fairlens::Core::Fairlens::Globals::isProSkin;
    ~SkinForRun() { Kit::Fairlens::Core::Fairlens::Globals::isProSkin = saved; }
  } skin;
  if (options.lightTheme) Kit::Fairlens::Core::Fairlens::Globals::isProSkin = false;
  if (options.inspect && options.audioOut) {
    err << "tunelet: --audio-out does not go with --inspect\n";
    return kExitBadInput;
  }
  if (!options.headless && !options.inspect) {
    if (options.script || options.audioOut) {
      err << "tunelet: --script and --audio-out need --headless\n";
      return kExitBadInput;
    }
    if (!programs.window) {
      err << "tunelet: this build has no window (configured without it); use --headless\n";
      return kExitBadInput;
    }
    Platform::Sdl::WindowOptions window;
    window.width = options.width;
    window.height = options.height;
    window.fitToDisplay = !options.sizeGiven;
    window.fullscreen = options.fullscreen;
    window.audioBufferFrames = options.audioBuffer;
    window.audioRest = options.audioRest;
    window.audioSink = options.audioSink;
    window.ads = options.ads;
    window.renderer = options.renderer;
    window.snapshotFile = options.snapshotFile;
    window.settingsFile = options.settingsFile;
    window.childLock = options.childLock;
    return programs.window(window, options.assets, options.seed);
  }

  Script script;
  ScriptSource source;
  if (options.script) {
    std::string error;
    if (!OpenScript(*options.script, source, &error)) {
      err << error << '\n';
      return kExitBadInput;
    }
    // --inspect looks at the scene after the whole script, so it reads it all first wherever it comes from.
    if (source.whole || options.inspect) {
      ParseResult parsed = ReadWholeScript(*source.in, source.name);
      if (!parsed.ok()) {
        err << parsed.error << '\n';
        return kExitBadInput;
      }
      script = std::move(parsed.script);
    }
  }

  RunOptions run;
  run.assets = options.assets;
  run.seed = options.seed;
  run.frameSeconds = options.frameSeconds;
  run.width = options.width;
  run.height = options.height;
  run.ads = options.ads;
  run.screenshot = programs.screenshot;
  run.settingsFile = options.settingsFile;
  run.childLock = options.childLock;
  if (options.inspect) return RunInspection(run, options.script ? &script : nullptr, *options.inspect, out, err);
  // The WAV is written while the run goes: only a fixed buffer of sound is ever held. A file that cannot be made
  // is said at the end, after the run, as it always was.
  Platform::WavStream wav;
  std::string audioError;
  std::optional<StopSignals> signals;
  if (options.audioOut) {
    if (wav.Open(*options.audioOut, &audioError)) run.audio = &wav;
    signals.emplace();
    run.stop = [&wav] { return StopSignals::received() != 0 || wav.failed(); };
  }
  Runner runner(run, out, err);
  int code = kExitOk;
  if (options.script && !source.whole) {
    ScriptReader reader(*source.in, source.name);
    while (code == kExitOk && !runner.quit()) {
      std::optional<Command> cmd = reader.Next();
      if (!cmd) {
        if (!reader.error().empty()) {
          // The lines before it have run, so the mix is still written, as after an unknown object.
          err << reader.error() << '\n';
          code = kExitBadInput;
        } else {
          runner.Finish();
        }
        break;
      }
      code = runner.RunCommand(source.name, *cmd);
    }
  } else if (options.script) {
    code = runner.Run(script);
  } else {
    // The step's range keeps this at most 100,000 frames, so there is always a count.
    runner.RunFrames(FramesFor(kDefaultRunSeconds, options.frameSeconds).value_or(0));
  }

  if (options.audioOut) code = EndAudio(wav, *options.audioOut, audioError, code, err);
  // Stopped by a signal: the status a shell expects of it, now that the WAV is whole.
  if (signals && StopSignals::received() != 0) code = 128 + StopSignals::received();
  return code;
}

int RunTunelet(int argc, char** argv, const Programs& programs) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const int code = RunTunelet(args, std::cout, std::cerr, programs);
  std::cout.flush();
  return code;
}

}  // namespace Quillmark::Tunelet::Cli
