// The automation script: one command a line, `#` to the end of a line is a comment, blank lines ignored.
// Parsing checks every line before anything runs; only object names wait for the run, as objects come and go.
#pragma once

#include <cstdint>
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
};

const char* CommandName(CommandKind kind);

struct Command {
  int line = 0;
  CommandKind kind = CommandKind::Frames;
  // The words after the command. Touch: {NAME}; ExpectText: {NAME, TEXT}; Expect: {FIELD, canonical VALUE};
  // ExpectVoices: {} or {NOTE}; Dump: {} or {FILE}; Screenshot: {FILE}; Region: {in, out or unknown};
  // Analytics: {ok or fail, TEXT}; ExpectCall: {SERVICE, CALL, ARGS...}; ExpectSetting: {KEY, canonical VALUE or
  // absent}; Invoke: {NAME, METHOD}.
  std::vector<std::string> args;
  int64_t number = 0;  // frames N, touch/lift ID, expect-voices N; expect-call: 1 when ARGS were given
  double seconds = 0;  // wait
};

struct Script {
  std::string file;  // as messages name it
  std::vector<Command> commands;
};

struct ParseResult {
  Script script;
  std::string error;  // "FILE:LINE: ..." for the first bad line; empty when every line is good
  bool ok() const { return error.empty(); }
};

ParseResult ParseScript(std::string_view text, std::string file);

// "FILE:LINE: message", the shape of every message about a script line.
std::string LineMessage(const std::string& file, int line, const std::string& message);

}  // namespace Quillmark::Tunelet::Cli
