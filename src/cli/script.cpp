/*
 * Turns script text into checked Command values, one line at a time. ScriptReader::Next pulls
 * bytes from the stream buffer, cuts the comment and blanks, splits the line into words and looks
 * the first one up in kSyntax; a LineParser then checks the rest and fills the Command.
 * ParseScript and ReadWholeScript loop over Next, so piped and whole scripts obey the same rules.
 * Errors travel as text, where an empty string means success, and the first one ends the reader.
 * Words are views into the reader's line buffer, so whatever outlives a call to Next is copied
 * into the Command.
 */
#include "cli/script.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "automation/fields.hpp"
#include "data/note_names.hpp"

namespace Quillmark::Tunelet::Cli {

using Automation::CheckField;
using Automation::FieldCheck;
using Automation::FieldNames;

namespace {

struct Syntax {
  CommandKind kind;
  const char* name;
  const char* usage;  // the arguments, as the messages show them
};

// A command needs a row here and a case in LineParser::Parse: the row makes its word known to
// ScriptReader::Next and CommandName, the case checks its arguments. The usage text is only
// printed, so the two are kept in step by hand.
constexpr Syntax kSyntax[] = {
    {CommandKind::Frames, "frames", "N"},
    {CommandKind::Wait, "wait", "SECONDS"},
    {CommandKind::Move, "move", "NAME"},
    {CommandKind::Down, "down", "NAME"},
    {CommandKind::Up, "up", "NAME"},
    {CommandKind::Click, "click", "NAME"},
    {CommandKind::Touch, "touch", "ID NAME"},
    {CommandKind::Lift, "lift", "ID"},
    {CommandKind::Back, "back", ""},
    {CommandKind::Key, "key", "NAME"},
    {CommandKind::KeyDown, "key-down", "NAME"},
    {CommandKind::KeyUp, "key-up", "NAME"},
    {CommandKind::Close, "close", ""},
    {CommandKind::ExpectText, "expect-text", "NAME TEXT"},
    {CommandKind::ExpectSprite, "expect-sprite", "NAME SPRITE"},
    {CommandKind::ExpectVoices, "expect-voices", "N [NOTE]"},
    {CommandKind::Expect, "expect", "FIELD VALUE"},
    {CommandKind::Dump, "dump", "[FILE]"},
    {CommandKind::Screenshot, "screenshot", "FILE"},
    {CommandKind::Region, "region", "in|out|unknown"},
    {CommandKind::Analytics, "analytics", "ok URL | fail TEXT"},
    {CommandKind::ExpectCall, "expect-call", "SERVICE CALL [ARGS]"},
    {CommandKind::ExpectSetting, "expect-setting", "KEY VALUE"},
    {CommandKind::Invoke, "invoke", "NAME METHOD"},
    {CommandKind::Answer, "answer", "TEXT"},
};

// The carriage return counts as a blank so that lines ending in CR LF parse like those ending in
// LF.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct Word {
  std::string_view text;
  size_t end;  // offset just past the word in the line
};

// "touch 3  C", with two blanks before the C, gives touch (end 5), 3 (end 7) and C (end 10). A
// blank line gives no words.
std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    words.push_back({line.substr(start, i - start), i});
  }
  return words;
}

// A whole number from 0 to `most`; from_chars refuses what does not fit, so nothing wraps.
std::optional<int64_t> ParseCount(std::string_view s, int64_t most) {
  int64_t n = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, n);
  // from_chars stops at the first character it cannot use, so the pointer test refuses "12x". It
  // takes a minus sign, so negatives are left to the range test.
  if (s.empty() || r.ec != std::errc() || r.ptr != end || n < 0 || n > most) return std::nullopt;
  return n;
}

// Seconds in plain decimal notation (no exponent), 0 to kMaxWaitSeconds; NaN and infinities are refused.
std::optional<double> ParseSeconds(std::string_view s) {
  double v = 0;
  const char* end = s.data() + s.size();
  // The fixed format stops at an exponent, so "1e3" leaves "e3" unread and is refused below. It
  // still reads "nan", which neither range comparison would catch, hence the isfinite test.
  const auto r = std::from_chars(s.data(), end, v, std::chars_format::fixed);
  if (s.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || v < 0 || v > kMaxWaitSeconds)
    return std::nullopt;
  return v;
}

std::string Range(int64_t most) { return "0 to " + std::to_string(most); }

// Checks one line against its command. words_[0] is the command itself, so "touch 3 C" has three
// words: Need(2) passes as 3 > 2, and Most(2) as 3 <= 3. Arg has no bounds check, so a case must
// call Need, or test words_.size(), before it reads an argument.
class LineParser {
 public:
  LineParser(const Syntax& syntax, std::string_view line, std::vector<Word> words)
      : syntax_(syntax), line_(line), words_(std::move(words)) {}

  // The error text for this line, or empty; fills `cmd` on success.
  std::string Parse(Command& cmd) {
    // After an error `cmd` may be partly filled, so a caller must drop it.
    cmd.kind = syntax_.kind;
    switch (syntax_.kind) {
      case CommandKind::Frames:
        if (auto e = Need(1, "N"); !e.empty()) return e;
        if (auto n = ParseCount(Arg(0), kMaxFramesCommand))
          cmd.number = *n;
        else
          return BadNumber(Arg(0), Range(kMaxFramesCommand));
        return Most(1);
      case CommandKind::Wait:
        if (auto e = Need(1, "SECONDS"); !e.empty()) return e;
        if (auto s = ParseSeconds(Arg(0)))
          cmd.seconds = *s;
        else
          return BadNumber(Arg(0), "seconds, " + Range(static_cast<int64_t>(kMaxWaitSeconds)));
        return Most(1);
      case CommandKind::Move:
      case CommandKind::Down:
      case CommandKind::Up:
      case CommandKind::Click:
      case CommandKind::Key:
      case CommandKind::KeyDown:
      case CommandKind::KeyUp:
        if (auto e = Need(1, "NAME"); !e.empty()) return e;
        cmd.args = {std::string(Arg(0))};
        return Most(1);
      case CommandKind::Touch:
        if (auto e = Need(1, "ID"); !e.empty()) return e;
        // The id is checked before the name is asked for, so "touch x" reports the bad id, not the
        // missing name.
        if (auto e = Id(cmd); !e.empty()) return e;
        if (auto e = Need(2, "NAME"); !e.empty()) return e;
        cmd.args = {std::string(Arg(1))};
        return Most(2);
      case CommandKind::Lift:
        if (auto e = Need(1, "ID"); !e.empty()) return e;
        if (auto e = Id(cmd); !e.empty()) return e;
        return Most(1);
      case CommandKind::Back:
      case CommandKind::Close: return Most(0);
      case CommandKind::ExpectText:
        if (auto e = Need(1, "NAME"); !e.empty()) return e;
        // The text is cut from the line, not rebuilt from the words, so blanks inside it survive.
        // With no text it is empty, and that is accepted.
        cmd.args = {std::string(Arg(0)), Rest(1)};
        return {};
      case CommandKind::ExpectSprite:
        if (auto e = Need(1, "NAME"); !e.empty()) return e;
        if (auto e = Need(2, "SPRITE"); !e.empty()) return e;
        cmd.args = {std::string(Arg(0)), std::string(Arg(1))};
        return Most(2);
      case CommandKind::ExpectVoices:
        if (auto e = Need(1, "N"); !e.empty()) return e;
        if (auto n = ParseCount(Arg(0), kMaxExpectedVoices))
          cmd.number = *n;
        else
          return BadNumber(Arg(0), Range(kMaxExpectedVoices));
        if (words_.size() > 2) {
          if (KeyIndex(Arg(1)) < 0) return Say("unknown note '" + std::string(Arg(1)) + "' (" + Notes() + ")");
          cmd.args = {std::string(Arg(1))};
        }
        return Most(2);
      case CommandKind::Expect: {
        if (auto e = Need(1, "FIELD"); !e.empty()) return e;
        if (auto e = Need(2, "VALUE"); !e.empty()) return e;
        std::string canonical, allowed;
        // `canonical` is read only after Ok and `allowed` only after BadValue.
        switch (CheckField(Arg(0), Arg(1), &canonical, &allowed)) {
          case FieldCheck::UnknownField: {
            std::string known;
            for (const auto& f : FieldNames()) known += (known.empty() ? "" : ", ") + f;
            return Say("unknown field '" + std::string(Arg(0)) + "' (" + known + ")");
          }
          case FieldCheck::BadValue:
            return Say("bad value '" + std::string(Arg(1)) + "' for " + std::string(Arg(0)) + " (" + allowed + ")");
          case FieldCheck::Ok: break;
        }
        cmd.args = {std::string(Arg(0)), canonical};
        return Most(2);
      }
      case CommandKind::Dump:
        if (words_.size() > 1) cmd.args = {std::string(Arg(0))};
        return Most(1);
      case CommandKind::Screenshot:
        if (auto e = Need(1, "FILE"); !e.empty()) return e;
        cmd.args = {std::string(Arg(0))};
        return Most(1);
      case CommandKind::Region:
        if (auto e = Need(1, "ANSWER"); !e.empty()) return e;
        if (Arg(0) != "in" && Arg(0) != "out" && Arg(0) != "unknown")
          return Say("unknown answer '" + std::string(Arg(0)) + "' (in, out, unknown)");
        cmd.args = {std::string(Arg(0))};
        return Most(1);
      case CommandKind::Analytics:
        if (auto e = Need(1, "ANSWER"); !e.empty()) return e;
        if (Arg(0) != "ok" && Arg(0) != "fail")
          return Say("unknown answer '" + std::string(Arg(0)) + "' (ok URL, fail TEXT)");
        cmd.args = {std::string(Arg(0)), Rest(1)};
        return {};
      case CommandKind::ExpectCall:
        if (auto e = Need(1, "SERVICE"); !e.empty()) return e;
        if (auto e = Need(2, "CALL"); !e.empty()) return e;
        // Starts at the service, so SERVICE and CALL fill args[0] and args[1]. ARGS are split at
        // blanks and lose their spacing, unlike text taken with Rest.
        for (size_t i = 1; i < words_.size(); ++i) cmd.args.emplace_back(words_[i].text);
        cmd.number = words_.size() > 3 ? 1 : 0;
        return {};
      case CommandKind::ExpectSetting: {
        if (auto e = Need(1, "KEY"); !e.empty()) return e;
        if (auto e = Need(2, "VALUE"); !e.empty()) return e;
        std::string value(Arg(1));
        if (value != "absent") {
          int32_t n = 0;
          const char* end = value.data() + value.size();
          const auto r = std::from_chars(value.data(), end, n);
          if (r.ec != std::errc() || r.ptr != end) return Say("bad value '" + value + "' (an integer, or absent)");
          // Writing the number back gives one spelling per value: "007" becomes "7" and "-0"
          // becomes "0".
          value = std::to_string(n);
        }
        cmd.args = {std::string(Arg(0)), value};
        return Most(2);
      }
      case CommandKind::Invoke:
        if (auto e = Need(1, "NAME"); !e.empty()) return e;
        if (auto e = Need(2, "METHOD"); !e.empty()) return e;
        cmd.args = {std::string(Arg(0)), std::string(Arg(1))};
        return Most(2);
      case CommandKind::Answer:
        if (auto e = Need(1, "TEXT"); !e.empty()) return e;
        cmd.args = {std::string(Arg(0))};
        return Most(1);
    }
    // Reached only for a kind without a case above; each row of kSyntax has one.
    return Say("unknown command");
  }

 private:
  std::string_view Arg(size_t i) const { return words_[i + 1].text; }

  // Everything after the one separator that follows argument `i`; the line's trailing blanks are gone.
  std::string Rest(size_t i) const {
    // `i` counts from 1 here, since words_[0] is the command: Rest(1) is the text after Arg(0).
    // Just one separator is dropped, so a second blank before the text becomes its first
    // character.
    const size_t after = words_[i].end;
    return after < line_.size() ? std::string(line_.substr(after + 1)) : std::string();
  }

  std::string Say(const std::string& what) const { return std::string(syntax_.name) + ": " + what; }

  std::string Need(size_t count, const char* what) const {
    if (words_.size() > count) return {};
    std::string usage = syntax_.name;
    if (*syntax_.usage) usage += std::string(" ") + syntax_.usage;
    return Say(std::string("missing ") + what + " (" + usage + ")");
  }

  std::string Most(size_t count) const {
    // Arg(count) is words_[count + 1], the first surplus word, which exists once this test has
    // failed.
    if (words_.size() <= count + 1) return {};
    return Say("unexpected argument '" + std::string(Arg(count)) + "'");
  }

  std::string BadNumber(std::string_view s, const std::string& range) const {
    return Say("bad number '" + std::string(s) + "' (" + range + ")");
  }

  std::string Id(Command& cmd) const {
    const auto n = ParseCount(Arg(0), kMaxTouchId);
    if (!n) return Say("bad touch id '" + std::string(Arg(0)) + "' (" + Range(kMaxTouchId) + ")");
    cmd.number = *n;
    return {};
  }

  static std::string Notes() {
    std::string out;
    for (auto n : kNoteNames) out += (out.empty() ? "" : " ") + std::string(n);
    return out;
  }

  const Syntax& syntax_;
  // Views the reader's buffer, as the words do, so a parser must not be kept past the call to Next
  // that made it.
  std::string_view line_;
  std::vector<Word> words_;
};

}  // namespace

const char* CommandName(CommandKind kind) {
  for (const Syntax& s : kSyntax)
    if (s.kind == kind) return s.name;
  return "?";
}

std::string LineMessage(const std::string& file, int line, const std::string& message) {
  return file + ":" + std::to_string(line) + ": " + message;
}

ParseResult ParseScript(std::string_view text, std::string file) {
  std::istringstream in{std::string(text)};
  return ReadWholeScript(in, std::move(file));
}

ParseResult ReadWholeScript(std::istream& in, std::string file) {
  ParseResult result;
  ScriptReader reader(in, std::move(file));
  while (std::optional<Command> cmd = reader.Next()) result.script.commands.push_back(std::move(*cmd));
  // `file` was moved into the reader, so the name is taken back from it. Commands before a bad
  // line stay in the result, so a caller must look at the error before using them.
  result.script.file = reader.file();
  result.error = reader.error();
  return result;
}

ScriptReader::ScriptReader(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {
  line_.reserve(kMaxLineBytes);
}

std::optional<Command> ScriptReader::Next() {
  std::streambuf* const buf = in_.rdbuf();
  if (!buf) ended_ = true;
  // Each refusal sets ended_, so later calls return nullopt and leave the first error in place.
  const auto refuse = [&](const std::string& message) {
    error_ = LineMessage(file_, lineNo_, message);
    ended_ = true;
    return std::nullopt;
  };
  while (!ended_) {
    // One byte at a time, so nothing past this line's newline is taken from a pipe before the line has run.
    line_.clear();
    ++lineNo_;
    bool any = false;
    for (;;) {
      const int c = buf->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        ended_ = true;
        break;
      }
      any = true;
      // The newline is counted too, and the test is for more than the limit: exactly 4 MiB passes
      // and the next byte is refused.
      if (++total_ > kMaxScriptBytes)
        return refuse("the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes (4 MiB)");
      if (c == '\n') break;
      if (c == 0) return refuse("a NUL byte: binary data, not a script");
      // Tested after the newline, so a line of exactly 4096 bytes passes. Comments and blanks
      // count towards the limit.
      if (line_.size() == kMaxLineBytes)
        return refuse("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      line_.push_back(static_cast<char>(c));
    }
    // No byte before the end means no line. A last line without a newline has set `any`, so it is
    // still parsed, and the next call stops at ended_.
    if (!any) break;

    std::string_view line = line_;
    // A `#` starts a comment even inside a text argument. Cutting it before the trim lets the
    // blanks in front of it go as trailing ones.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
    std::vector<Word> words = SplitWords(line);
    if (words.empty()) continue;
    const Syntax* syntax = nullptr;
    for (const Syntax& s : kSyntax)
      if (words[0].text == s.name) syntax = &s;
    if (!syntax) return refuse("unknown command '" + std::string(words[0].text) + "'");
    Command cmd;
    cmd.line = lineNo_;
    LineParser parser(*syntax, line, std::move(words));
    if (std::string e = parser.Parse(cmd); !e.empty()) return refuse(e);
    return cmd;
  }
  // The end and a refusal both give nullopt; callers tell them apart by error().
  return std::nullopt;
}

}  // namespace Quillmark::Tunelet::Cli
