// The automation script: one command a line, `#` to the end of a line is a comment, blank lines ignored.
// A whole script can be checked before anything runs (ParseScript, ReadWholeScript), or read and run a line at a
// time from a pipe (ScriptReader); only object names wait for the run, as objects come and go. Every number has a
// range checked here, and reading is bounded, so no script can make the run allocate or loop without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark::Tunelet::Cli {

enum class CommandKind {
  Frames,         // frames N
  Wait,           // wait SECONDS
  Move,           // move NAME
  Down,           // down NAME
  Up,             // up NAME
  Click,          // click NAME
  Touch,          // touch ID NAME
  Lift,           // lift ID
  Back,           // back
  Key,            // key NAME
  KeyDown,        // key-down NAME
  KeyUp,          // key-up NAME
  Close,          // close
  ExpectText,     // expect-text NAME TEXT
  ExpectSprite,   // expect-sprite NAME SPRITE
  ExpectVoices,   // expect-voices N [NOTE]
  Expect,         // expect FIELD VALUE
  Dump,           // dump [FILE]
  Screenshot,     // screenshot FILE
  Region,         // region in|out|unknown
  Analytics,      // analytics ok URL | analytics fail TEXT
  ExpectCall,     // expect-call SERVICE CALL [ARGS]
  ExpectSetting,  // expect-setting KEY VALUE
  Invoke,         // invoke NAME METHOD
  Answer,         // answer TEXT
};

const char* CommandName(CommandKind kind);

struct Command {
  int line = 0;
  CommandKind kind = CommandKind::Frames;
  // The words after the command. Touch: {NAME}; ExpectText: {NAME, TEXT}; Expect: {FIELD, canonical VALUE};
  // ExpectVoices: {} or {NOTE}; Dump: {} or {FILE}; Screenshot: {FILE}; Region: {in, out or unknown};
  // Analytics: {ok or fail, TEXT}; ExpectCall: {SERVICE, CALL, ARGS...}; ExpectSetting: {KEY, canonical VALUE or
  // absent}; Invoke: {NAME, METHOD}; Answer: {TEXT}.
  std::vector<std::string> args;
  int64_t number = 0;  // frames N, touch/lift ID, expect-voices N; expect-call: 1 when ARGS were given
  double seconds = 0;  // wait
};

// The ranges of a script's numbers. A wait is bounded in seconds so that, at the smallest frame step (0.1 ms), it
// needs at most 36,000,000 frames: like `frames`, one command never runs more than about 10^7..10^8 frames.
inline constexpr int64_t kMaxFramesCommand = 10'000'000;
inline constexpr double kMaxWaitSeconds = 3600;
inline constexpr int64_t kMaxTouchId = 1'000'000;
inline constexpr int64_t kMaxExpectedVoices = 10'000;

// Reading limits: a line (without its newline) and the whole script, newlines included.
inline constexpr size_t kMaxLineBytes = 4096;
inline constexpr size_t kMaxScriptBytes = size_t{4} << 20;

struct Script {
  std::string file;  // as messages name it
  std::vector<Command> commands;
};

struct ParseResult {
  Script script;
  std::string error;  // "FILE:LINE: ..." for the first bad line; empty when every line is good
  bool ok() const { return error.empty(); }
};

// Checks every line of `text`, with the reading limits above.
ParseResult ParseScript(std::string_view text, std::string file);
// Reads `in` to its end, a line at a time within the limits, and checks every line.
ParseResult ReadWholeScript(std::istream& in, std::string file);

// Reads a script one line at a time, never past the line it returns, so a person or a program writing into a
// pipe sees each command run before writing the next.
class ScriptReader {
 public:
  ScriptReader(std::istream& in, std::string file);

  // The next command; nullopt at the end or at a bad line (then error() says "FILE:LINE: ...").
  std::optional<Command> Next();
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }

 private:
  std::istream& in_;
  std::string file_;
  std::string error_;
  std::string line_;  // reused: at most kMaxLineBytes
  size_t total_ = 0;  // bytes read so far
  int lineNo_ = 0;
  bool ended_ = false;  // once at the end, not read again: a terminal would wait for a second end of input
};

// "FILE:LINE: message", the shape of every message about a script line.
std::string LineMessage(const std::string& file, int line, const std::string& message);

}  // namespace Quillmark::Tunelet::Cli
