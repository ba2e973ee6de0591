#include "cli/script.hpp"

#include <gtest/gtest.h>

namespace Quillmark::Tunelet::Cli {
namespace {

using K = CommandKind;
using Args = std::vector<std::string>;

struct GoodLine {
  std::string text;
  CommandKind kind;
  Args args;
  int64_t number = 0;
  double seconds = 0;
};

TEST(ParseScript, ReadsEveryCommand) {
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
    ASSERT_EQ(r.script.commands.size(), 1u) << c.text;
    const Command& cmd = r.script.commands[0];
    EXPECT_EQ(cmd.kind, c.kind) << c.text;
    EXPECT_EQ(cmd.args, c.args) << c.text;
    EXPECT_EQ(cmd.number, c.number) << c.text;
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
  EXPECT_TRUE(ParseScript("", "empty.txt").script.commands.empty());
}

struct BadLine {
  std::string text;
  std::string error;
};

TEST(ParseScript, NamesTheFileLineAndProblem) {
  const BadLine cases[] = {
      {"jump noteC1", "s.txt:1: unknown command 'jump'"},
      {"Frames 1", "s.txt:1: unknown command 'Frames'"},
      {"frames", "s.txt:1: frames: missing N (frames N)"},
      {"frames -1", "s.txt:1: frames: bad number '-1'"},
      {"frames 1.5", "s.txt:1: frames: bad number '1.5'"},
      {"frames +3", "s.txt:1: frames: bad number '+3'"},
      {"frames 99999999999999999999", "s.txt:1: frames: bad number '99999999999999999999'"},
      {"frames 2 3", "s.txt:1: frames: unexpected argument '3'"},
      {"wait", "s.txt:1: wait: missing SECONDS (wait SECONDS)"},
      {"wait -0.5", "s.txt:1: wait: bad number '-0.5'"},
      {"wait soon", "s.txt:1: wait: bad number 'soon'"},
      {"wait 1e3", "s.txt:1: wait: bad number '1e3'"},
      {"wait inf", "s.txt:1: wait: bad number 'inf'"},
      {"wait nan", "s.txt:1: wait: bad number 'nan'"},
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
      {"screenshot", "s.txt:1: screenshot: missing FILE (screenshot FILE)"},
      {"screenshot a.png b.png", "s.txt:1: screenshot: unexpected argument 'b.png'"},
      {"expect-text", "s.txt:1: expect-text: missing NAME (expect-text NAME TEXT)"},
      {"expect-sprite noteC1", "s.txt:1: expect-sprite: missing SPRITE (expect-sprite NAME SPRITE)"},
      {"expect-sprite noteC1 a b", "s.txt:1: expect-sprite: unexpected argument 'b'"},
      {"expect-voices", "s.txt:1: expect-voices: missing N (expect-voices N [NOTE])"},
      {"expect-voices many", "s.txt:1: expect-voices: bad number 'many'"},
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
  for (const auto& c : cases) {
    const ParseResult r = ParseScript(c.text, "s.txt");
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_FALSE(r.ok()) << c.text;
  }
}

TEST(ParseScript, ReportsTheFirstBadLineBeforeAnythingRuns) {
  const ParseResult r = ParseScript("frames 1\n# fine\nclick noteC1\nfly away\nframes x\n", "dir/tune.txt");
  EXPECT_EQ(r.error, "dir/tune.txt:4: unknown command 'fly'");
}

}  // namespace
}  // namespace Quillmark::Tunelet::Cli
