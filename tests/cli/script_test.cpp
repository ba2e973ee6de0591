/*
 * Checks the script parser from two sides: the whole-text ParseScript and the line-at-a-time
 * ScriptReader. Most tests run a table of one-line scripts through ParseScript and compare the
 * resulting Command, the exact error text or just success. The size tests build their input from
 * kMaxLineBytes and kMaxScriptBytes. The ScriptReader tests feed it through a stream buffer that
 * counts consumed bytes, so they can tell how far Next() has read as well as what it returned.
 */
#include "cli/script.hpp"

#include <gtest/gtest.h>

#include <istream>
#include <optional>
#include <streambuf>

namespace Quillmark::Tunelet::Cli {
namespace {

using K = CommandKind;
using Args = std::vector<std::string>;

// One accepted line and the Command it should give. Rows leave out the trailing members they don't
// need, and those are still compared, so a row without a number also demands that the parser
// leaves number at 0.
struct GoodLine {
  std::string text;
  CommandKind kind;
  // Compared as a whole vector, so an empty last argument counts: "expect-text statusText" must
  // give two arguments, the second being "", not one.
  Args args;
  int64_t number = 0;
  double seconds = 0;
};

// Pins what the parser normalizes and what it keeps. Integer values kept as text lose leading
// zeros, so 007 becomes "7" and -007 becomes "-7". Free text after expect-text or analytics ok
// gives up a single separating blank and keeps the rest, so two blanks after statusText leave "
// two  spaces". Elsewhere a run of blanks is one separator, as in the expect-call row with two
// blanks before SetInt.
TEST(ParseScript, ReadsEveryCommand) {
  // For expect-call, number is 1 when arguments follow the call and 0 when none do: "ads
  // GrantConsent" gives 0, "ads ShowBanner bottom adaptive" gives 1. Names are matched by exact
  // spelling, so Saxohpone here must stay the same as in the list of instruments that the
  // bad-value message prints.
  const GoodLine cases[] = {
      {"frames 12", K::Frames, {}, 12},
      {"frames 0", K::Frames, {}, 0},
      {"wait 1.5", K::Wait, {}, 0, 1.5},
      {"wait 2", K::Wait, {}, 0, 2},
      {"wait .25", K::Wait, {}, 0, 0.25},
      {"move noteC1", K::Move, {"noteC1"}},
      {"down Canvas/keys/noteD", K::Down, {"Canvas/keys/noteD"}},
      {"up noteD", K::Up, {"noteD"}},
      {"click pianoBtn", K::Click, {"pianoBtn"}},
      {"touch 3 noteE", K::Touch, {"noteE"}, 3},
      {"lift 3", K::Lift, {}, 3},
      {"back", K::Back, {}},
      {"key escape", K::Key, {"escape"}},
      {"key-down escape", K::KeyDown, {"escape"}},
      {"key-up back", K::KeyUp, {"back"}},
      {"close", K::Close, {}},
      {"expect-text statusText Freestyle Piano", K::ExpectText, {"statusText", "Freestyle Piano"}},
      {"expect-text statusText", K::ExpectText, {"statusText", ""}},
      {"expect-text statusText  two  spaces", K::ExpectText, {"statusText", " two  spaces"}},
      {"expect-text\tstatusText\tTabbed text", K::ExpectText, {"statusText", "Tabbed text"}},
      {"expect-text statusText Hi   # trailing blanks and comment go", K::ExpectText, {"statusText", "Hi"}},
      {"expect-sprite noteC1 spNoteC1down", K::ExpectSprite, {"noteC1", "spNoteC1down"}},
      {"expect-sprite noteC1 none", K::ExpectSprite, {"noteC1", "none"}},
      {"expect-voices 2", K::ExpectVoices, {}, 2},
      {"expect-voices 1 C2", K::ExpectVoices, {"C2"}, 1},
      {"expect gameMode SongPlay", K::Expect, {"gameMode", "SongPlay"}},
      {"expect instrumentSelected Saxohpone", K::Expect, {"instrumentSelected", "Saxohpone"}},
      {"expect songPlayStatus playing", K::Expect, {"songPlayStatus", "playing"}},
      {"expect SongPlayptr 007", K::Expect, {"SongPlayptr", "7"}},
      {"expect SongPlayptr -1", K::Expect, {"SongPlayptr", "-1"}},
      {"expect stepthru false", K::Expect, {"stepthru", "false"}},
      {"dump", K::Dump, {}},
      {"dump out/state.json", K::Dump, {"out/state.json"}},
      {"screenshot shots/keys.png", K::Screenshot, {"shots/keys.png"}},
      {"region in", K::Region, {"in"}},
      {"region out", K::Region, {"out"}},
      {"region unknown", K::Region, {"unknown"}},
      {"analytics ok https://example.org/privacy", K::Analytics, {"ok", "https://example.org/privacy"}},
      {"analytics ok  javascript:alert(1) x", K::Analytics, {"ok", " javascript:alert(1) x"}},
      {"analytics ok", K::Analytics, {"ok", ""}},
      {"analytics fail no network", K::Analytics, {"fail", "no network"}},
      {"expect-call ads GrantConsent", K::ExpectCall, {"ads", "GrantConsent"}, 0},
      {"expect-call ads ShowBanner bottom adaptive", K::ExpectCall, {"ads", "ShowBanner", "bottom", "adaptive"}, 1},
      {"expect-call\tsettings  SetInt volume\t3", K::ExpectCall, {"settings", "SetInt", "volume", "3"}, 1},
      {"expect-setting volume 7", K::ExpectSetting, {"volume", "7"}},
      {"expect-setting volume -007", K::ExpectSetting, {"volume", "-7"}},
      {"expect-setting volume absent", K::ExpectSetting, {"volume", "absent"}},
      {"invoke platformHelper SettingsChanged", K::Invoke, {"platformHelper", "SettingsChanged"}},
      {"  frames 1  # leading blanks, then a comment", K::Frames, {}, 1},
      {"frames 1\r", K::Frames, {}, 1},
      {"frames 1#no space before the comment", K::Frames, {}, 1},
  };
  for (const auto& c : cases) {
    const ParseResult r = ParseScript(c.text, "s.txt");
    ASSERT_TRUE(r.ok()) << c.text << " -> " << r.error;
    // Must be fatal: the next line takes element 0, which would be undefined behaviour on an empty
    // vector.
    ASSERT_EQ(r.script.commands.size(), 1u) << c.text;
    const Command& cmd = r.script.commands[0];
    EXPECT_EQ(cmd.kind, c.kind) << c.text;
    EXPECT_EQ(cmd.args, c.args) << c.text;
    EXPECT_EQ(cmd.number, c.number) << c.text;
    // Exact comparison of doubles works here because 1.5, 2 and 0.25 have exact binary forms. A
    // row such as 0.1 would depend on the parser rounding just as the compiler does.
    EXPECT_EQ(cmd.seconds, c.seconds) << c.text;
    EXPECT_EQ(cmd.line, 1) << c.text;
  }
}

TEST(ParseScript, SkipsBlankAndCommentLinesButCountsThem) {
  const ParseResult r = ParseScript("# a tune\n\n   \n\tframes 1\n# done\r\nclick noteC1\n\n", "tune.txt");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.script.file, "tune.txt");
  ASSERT_EQ(r.script.commands.size(), 2u);
  EXPECT_EQ(r.script.commands[0].line, 4);
  EXPECT_EQ(r.script.commands[1].line, 6);
  // Empty text is a script with no commands.
  EXPECT_TRUE(ParseScript("", "empty.txt").script.commands.empty());
}

struct BadLine {
  std::string text;
  // The complete message, compared for equality, so rewording a usage text or a range in the
  // parser means changing the rows here too.
  std::string error;
};

// The messages follow a pattern: file, line, command, then the problem. A missing argument is
// answered with the usage, a bad value with the accepted range or list, and a surplus argument is
// quoted. Matching is case-sensitive, so "Frames 1", "region In" and note "c" are refused.
TEST(ParseScript, NamesTheFileLineAndProblem) {
  const BadLine cases[] = {
      {"jump noteC1", "s.txt:1: unknown command 'jump'"},
      {"Frames 1", "s.txt:1: unknown command 'Frames'"},
      {"frames", "s.txt:1: frames: missing N (frames N)"},
      {"frames -1", "s.txt:1: frames: bad number '-1' (0 to 10000000)"},
      {"frames 1.5", "s.txt:1: frames: bad number '1.5' (0 to 10000000)"},
      {"frames +3", "s.txt:1: frames: bad number '+3' (0 to 10000000)"},
      {"frames 99999999999999999999", "s.txt:1: frames: bad number '99999999999999999999' (0 to 10000000)"},
      {"frames 2 3", "s.txt:1: frames: unexpected argument '3'"},
      {"wait", "s.txt:1: wait: missing SECONDS (wait SECONDS)"},
      {"wait -0.5", "s.txt:1: wait: bad number '-0.5' (seconds, 0 to 3600)"},
      {"wait soon", "s.txt:1: wait: bad number 'soon' (seconds, 0 to 3600)"},
      {"wait 1e3", "s.txt:1: wait: bad number '1e3' (seconds, 0 to 3600)"},
      {"wait inf", "s.txt:1: wait: bad number 'inf' (seconds, 0 to 3600)"},
      {"wait nan", "s.txt:1: wait: bad number 'nan' (seconds, 0 to 3600)"},
      {"move", "s.txt:1: move: missing NAME (move NAME)"},
      {"down", "s.txt:1: down: missing NAME (down NAME)"},
      {"up", "s.txt:1: up: missing NAME (up NAME)"},
      {"click", "s.txt:1: click: missing NAME (click NAME)"},
      {"click noteC1 noteD", "s.txt:1: click: unexpected argument 'noteD'"},
      {"touch", "s.txt:1: touch: missing ID (touch ID NAME)"},
      {"touch 1", "s.txt:1: touch: missing NAME (touch ID NAME)"},
      {"touch one noteC1", "s.txt:1: touch: bad touch id 'one' (0 to 1000000)"},
      {"touch -1 noteC1", "s.txt:1: touch: bad touch id '-1' (0 to 1000000)"},
      {"touch 1000001 noteC1", "s.txt:1: touch: bad touch id '1000001' (0 to 1000000)"},
      {"lift", "s.txt:1: lift: missing ID (lift ID)"},
      {"lift x", "s.txt:1: lift: bad touch id 'x' (0 to 1000000)"},
      {"back now", "s.txt:1: back: unexpected argument 'now'"},
      {"key", "s.txt:1: key: missing NAME (key NAME)"},
      {"key-down", "s.txt:1: key-down: missing NAME (key-down NAME)"},
      {"key-up escape back", "s.txt:1: key-up: unexpected argument 'back'"},
      {"close now", "s.txt:1: close: unexpected argument 'now'"},
      {"screenshot", "s.txt:1: screenshot: missing FILE (screenshot FILE)"},
      {"screenshot a.png b.png", "s.txt:1: screenshot: unexpected argument 'b.png'"},
      {"expect-text", "s.txt:1: expect-text: missing NAME (expect-text NAME TEXT)"},
      {"expect-sprite noteC1", "s.txt:1: expect-sprite: missing SPRITE (expect-sprite NAME SPRITE)"},
      {"expect-sprite noteC1 a b", "s.txt:1: expect-sprite: unexpected argument 'b'"},
      {"expect-voices", "s.txt:1: expect-voices: missing N (expect-voices N [NOTE])"},
      {"expect-voices many", "s.txt:1: expect-voices: bad number 'many' (0 to 10000)"},
      {"expect-voices 1 H", "s.txt:1: expect-voices: unknown note 'H' (C D E F G A B C2)"},
      {"expect-voices 1 c", "s.txt:1: expect-voices: unknown note 'c' (C D E F G A B C2)"},
      {"expect-voices 1 C D", "s.txt:1: expect-voices: unexpected argument 'D'"},
      {"expect", "s.txt:1: expect: missing FIELD (expect FIELD VALUE)"},
      {"expect gameMode", "s.txt:1: expect: missing VALUE (expect FIELD VALUE)"},
      {"expect tempo 3",
       "s.txt:1: expect: unknown field 'tempo' (gameMode, instrumentSelected, songPlayStatus, SongPlayptr, "
       "stepthru)"},
      {"expect gameMode freestyle",
       "s.txt:1: expect: bad value 'freestyle' for gameMode (Freestyle, SongPlay, Random)"},
      {"expect instrumentSelected Kazoo",
       "s.txt:1: expect: bad value 'Kazoo' for instrumentSelected (SteelDrum, Flute, ElectricGuitar, Piano, "
       "Saxohpone, "
       "Organ, Clarinet, Trombone, Bell, Violin, Harp, Cello, Banjo, Recorder, Guitar, Xylophone)"},
      {"expect songPlayStatus paused", "s.txt:1: expect: bad value 'paused' for songPlayStatus (stopped, playing)"},
      {"expect SongPlayptr 1.0", "s.txt:1: expect: bad value '1.0' for SongPlayptr (an integer)"},
      {"expect SongPlayptr 3000000000", "s.txt:1: expect: bad value '3000000000' for SongPlayptr (an integer)"},
      {"expect stepthru yes", "s.txt:1: expect: bad value 'yes' for stepthru (true, false)"},
      {"expect gameMode Random Freestyle", "s.txt:1: expect: unexpected argument 'Freestyle'"},
      {"dump a.json b.json", "s.txt:1: dump: unexpected argument 'b.json'"},
      {"region", "s.txt:1: region: missing ANSWER (region in|out|unknown)"},
      {"region maybe", "s.txt:1: region: unknown answer 'maybe' (in, out, unknown)"},
      {"region In", "s.txt:1: region: unknown answer 'In' (in, out, unknown)"},
      {"region in out", "s.txt:1: region: unexpected argument 'out'"},
      {"analytics", "s.txt:1: analytics: missing ANSWER (analytics ok URL | fail TEXT)"},
      {"analytics yes https://example.org", "s.txt:1: analytics: unknown answer 'yes' (ok URL, fail TEXT)"},
      {"expect-call", "s.txt:1: expect-call: missing SERVICE (expect-call SERVICE CALL [ARGS])"},
      {"expect-call ads", "s.txt:1: expect-call: missing CALL (expect-call SERVICE CALL [ARGS])"},
      {"expect-setting", "s.txt:1: expect-setting: missing KEY (expect-setting KEY VALUE)"},
      {"expect-setting volume", "s.txt:1: expect-setting: missing VALUE (expect-setting KEY VALUE)"},
      {"expect-setting volume 1.5", "s.txt:1: expect-setting: bad value '1.5' (an integer, or absent)"},
      {"expect-setting volume 3000000000",
       "s.txt:1: expect-setting: bad value '3000000000' (an integer, or absent)"},
      {"expect-setting volume none", "s.txt:1: expect-setting: bad value 'none' (an integer, or absent)"},
      {"expect-setting volume 1 2", "s.txt:1: expect-setting: unexpected argument '2'"},
      {"invoke", "s.txt:1: invoke: missing NAME (invoke NAME METHOD)"},
      {"invoke platformHelper", "s.txt:1: invoke: missing METHOD (invoke NAME METHOD)"},
      {"invoke platformHelper A B", "s.txt:1: invoke: unexpected argument 'B'"},
  };
  // Only non-fatal checks are used, so one run reports each row that fails rather than stopping at
  // the first.
  for (const auto& c : cases) {
    const ParseResult r = ParseScript(c.text, "s.txt");
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_FALSE(r.ok()) << c.text;
  }
}

// Every number's range, at both ends and one past each, and texts that would overflow or are not finite.
TEST(ParseScript, ChecksEveryNumbersRange) {
  // The oversized texts aim at different failures. 9223372036854775807 still fits in an int64_t
  // and must fail on the range, while one more no longer fits at all. 18446744073709551616 is 2 to
  // the 64th, which would wrap to 0, a valid touch id, if overflow went unnoticed. Four hundred
  // nines exceed the largest double, whereas 300 zeros before the 1 still give a representable,
  // tiny wait.
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"frames 0", true},
      {"frames 10000000", true},
      {"frames 10000001", false},
      {"frames 9223372036854775807", false},
      {"frames 9223372036854775808", false},
      {"wait 0", true},
      {"wait 0.0", true},
      {"wait 3600", true},
      {"wait 3600.000", true},
      {"wait 3600.0001", false},
      {"wait 100000000000000000", false},
      {"wait 1000000000000000000", false},
      {"wait " + std::string(400, '9'), false},
      {"wait 0." + std::string(300, '0') + "1", true},
      {"wait 0." + std::string(400, '0') + "1", false},  // below the smallest double: out of range too
      {"wait -0.000001", false},
      {"wait infinity", false},
      {"wait -inf", false},
      {"wait NaN", false},
      {"wait 1e-3", false},
      {"wait 0x10", false},
      {"touch 0 noteC1", true},
      {"touch 1000000 noteC1", true},
      {"touch 1000001 noteC1", false},
      {"touch 18446744073709551616 noteC1", false},
      {"lift 0", true},
      {"lift 1000000", true},
      {"lift 1000001", false},
      {"lift -1", false},
      {"expect-voices 0", true},
      {"expect-voices 10000", true},
      {"expect-voices 10001", false},
      {"expect-voices -1", false},
      {"expect-voices 99999999999999999999 C", false},
      {"expect-setting volume 2147483647", true},
      {"expect-setting volume -2147483648", true},
      {"expect-setting volume 2147483648", false},
      {"expect-setting volume -2147483649", false},
  };
  for (const auto& c : cases) {
    const ParseResult r = ParseScript(c.text, "s.txt");
    EXPECT_EQ(r.ok(), c.ok) << c.text << " -> " << r.error;
    if (!c.ok) {
      // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
      // the message is left to the table of exact errors.
      EXPECT_EQ(r.error.rfind("s.txt:1: ", 0), 0u) << r.error;
    }
  }
}

// A line is at most kMaxLineBytes without its newline, a script at most kMaxScriptBytes with them; a NUL is
// binary data. The message names the line where the limit was crossed.
TEST(ParseScript, BoundsTheLineAndTheScript) {
  // The "#" counts towards the length, hence the minus 1: the line is exactly kMaxLineBytes long.
  // Being a comment, it adds bytes and a line but no command.
  const std::string longest = "#" + std::string(kMaxLineBytes - 1, 'x');
  // Comment lines of kMaxLineBytes and a newline, as many as fit.
  std::string full;
  int fullLines = 0;
  // The extra 1 is the newline. With the 4096 and 4194304 bytes quoted in the messages below, each
  // pass adds 4097 bytes, so 1023 lines fit and take 4191231 bytes.
  while (full.size() + kMaxLineBytes + 1 <= kMaxScriptBytes) {
    full += longest + "\n";
    ++fullLines;
  }
  // 3073 bytes with those limits. The loop ends only when another full line won't fit, so room is
  // at most kMaxLineBytes and the final line can't break the line limit itself.
  const size_t room = kMaxScriptBytes - full.size();  // what is left, its newline included
  // The 9 is the 8 bytes of "frames 1" plus the newline, so 3064 blanks pad the script to exactly
  // the limit. If the limits change so that room drops below 9, the unsigned subtraction wraps and
  // the string constructor throws.
  const std::string filled = full + "frames 1" + std::string(room - 9, ' ') + "\n";
  const struct {
    std::string what, text, error;
  } cases[] = {
      {"the longest line", "frames 1\n" + longest + "\nframes 2\n", ""},
      {"the longest line, last and unended", "frames 1\n" + longest, ""},
      {"one byte past the longest", "frames 1\n" + longest + "x\nframes 2\n",
       "s.txt:2: line longer than 4096 bytes"},
      {"a long line of blanks", "frames 1\n\n" + std::string(kMaxLineBytes + 1, ' '),
       "s.txt:3: line longer than 4096 bytes"},
      {"a NUL byte", std::string("frames 1\nframes 2\0\n", 19), "s.txt:2: a NUL byte: binary data, not a script"},
      {"a NUL in a comment", std::string("# a\0b\n", 6), "s.txt:1: a NUL byte: binary data, not a script"},
      {"a script of exactly the most", filled, ""},
      {"one byte more", filled + "\n",
       "s.txt:" + std::to_string(fullLines + 2) + ": the script is larger than 4194304 bytes (4 MiB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseScript(c.text, "s.txt").error, c.error) << c.what;
  const ParseResult r = ParseScript(filled, "s.txt");
  ASSERT_EQ(r.script.commands.size(), 1u);
  EXPECT_EQ(r.script.commands[0].line, fullLines + 1);
}

// Hands out its text a byte at a time and counts what was taken and how often the end was read, as a pipe would
// be seen.
class CountingBuf : public std::streambuf {
 public:
  explicit CountingBuf(std::string text) : text_(std::move(text)) {}
  // Equals the offset of the next unread byte, so tests can compare it with text.find of the
  // following line.
  size_t taken() const { return pos_; }
  int endsRead() const { return endsRead_; }

 protected:
  // Peeks without consuming: neither the position nor the end count changes. The class never sets
  // up a get area, so the stream has to come here for each peek and to uflow for each consumed
  // byte, which is what makes the counts exact.
  int_type underflow() override {
    return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof();
  }
  // Overridden as well because the inherited uflow advances the get area's pointer, and there is
  // none here.
  int_type uflow() override {
    if (pos_ >= text_.size()) {
      // Only a consuming read at the end is counted; a peek there is not.
      ++endsRead_;
      return traits_type::eof();
    }
    // to_int_type keeps a byte such as 0xFF distinct from eof, which a plain conversion from a
    // signed char would not.
    return traits_type::to_int_type(text_[pos_++]);
  }

 private:
  std::string text_;
  size_t pos_ = 0;
  int endsRead_ = 0;
};

// Guards interactive use: a reader that fetched ahead would wait for the next line before handing
// over the current command.
TEST(ScriptReader, TakesNothingPastTheLineItReturns) {
  const std::string text = "# warm up\n\nframes 2\nclick noteC1\nexpect-voices 1 C";
  CountingBuf buf(text);
  std::istream in(&buf);
  ScriptReader reader(in, "pipe");
  // taken is the position after the returned line's newline. The first Next() passes the comment
  // and the empty line and stops at 20, the second at 33, and the last line, having no newline, at
  // the full 50 bytes.
  const struct {
    CommandKind kind;
    int line;
    size_t taken;
  } expected[] = {
      {K::Frames, 3, text.find("click")},
      {K::Click, 4, text.find("expect")},
      {K::ExpectVoices, 5, text.size()},
  };
  for (const auto& e : expected) {
    const std::optional<Command> cmd = reader.Next();
    ASSERT_TRUE(cmd.has_value()) << reader.error();
    EXPECT_EQ(cmd->kind, e.kind);
    EXPECT_EQ(cmd->line, e.line);
    EXPECT_EQ(buf.taken(), e.taken) << "line " << e.line;
  }
  // No command together with an empty error() is how the end of input differs from a bad line.
  // Asking twice checks that the answer stays the same.
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_EQ(reader.error(), "");
  // The unended last line already runs into the end, so the reader must remember that. On a
  // terminal, another read could wait for fresh input.
  EXPECT_EQ(buf.endsRead(), 1) << "an ended input is not read again";
}

// A bad line is final. The reader consumes "fly" and its newline, 13 bytes in all, and a further
// Next() must neither take more input nor resume with the valid "frames 2".
TEST(ScriptReader, StopsAtABadLineWithoutReadingOn) {
  const std::string text = "frames 1\nfly\nframes 2\n";
  CountingBuf buf(text);
  std::istream in(&buf);
  ScriptReader reader(in, "<stdin>");
  // The good line before the bad one is still delivered, since the reader checks lines only as
  // they are asked for.
  ASSERT_TRUE(reader.Next().has_value());
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_EQ(reader.error(), "<stdin>:2: unknown command 'fly'");
  EXPECT_EQ(buf.taken(), text.find("frames 2"));
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_EQ(buf.taken(), text.find("frames 2"));
}

TEST(ParseScript, ReportsTheFirstBadLineBeforeAnythingRuns) {
  const ParseResult r = ParseScript("frames 1\n# fine\nclick noteC1\nfly away\nframes x\n", "dir/tune.txt");
  EXPECT_EQ(r.error, "dir/tune.txt:4: unknown command 'fly'");
}

}  // namespace
}  // namespace Quillmark::Tunelet::Cli
