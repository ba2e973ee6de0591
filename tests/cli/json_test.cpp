/*
 * Pins the exact text that JsonQuote, JsonNumber and JsonWriter produce. Quoting and numbers are
 * checked from tables of input and expected output, while the writer makes one fixed run of calls
 * at two break depths, so its two layouts may differ in white space but not in content. Quoted
 * text and both layouts are also read back through Json::Parse, which catches output that matches
 * the expected string but is not JSON.
 */
#include "automation/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "json_value.hpp"

namespace Quillmark::Tunelet::Automation {
namespace {

using TestSupport::Json;

struct QuoteCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(JsonQuote, EscapesWhatJsonRequiresAndRepairsBadUtf8) {
  // A byte that fits no well-formed UTF-8 sequence becomes a U+FFFD of its own (EF BF BD): E2 82
  // before a z gives two of them and then the z, and F4 90 80 80 gives four. The NUL is added by
  // count because a char pointer would end at it.
  const QuoteCase cases[] = {
      {"plain", "noteC1", R"("noteC1")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls", std::string("\x01\x1f", 2) + std::string(1, '\0'), R"("\u0001\u001f\u0000")"},
      {"slash and DEL pass", "a/b\x7f", "\"a/b\x7f\""},
      {"two-byte utf-8 passes", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"four-byte utf-8 passes", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\""},
      {"lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"sequence cut by the end", "a\xC3", "\"a\xEF\xBF\xBD\""},
      {"sequence cut by ascii", "\xE2\x82z", "\"\xEF\xBF\xBD\xEF\xBF\xBDz\""},
      {"overlong", "\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonQuote(c.in), c.out) << c.what;
    // Whatever went in, what comes out is JSON.
    EXPECT_NO_THROW(Json::Parse(JsonQuote(c.in))) << c.what;
  }
}

TEST(JsonQuote, ValidTextRoundTrips) {
  const std::string text = "Twinkle \"star\"\n\t\\ caf\xC3\xA9 \x01 \xF0\x9F\x8E\xB5";
  EXPECT_EQ(Json::Parse(JsonQuote(text)).string, text);
}

TEST(JsonNumber, PrintsSixSignificantDigitsTheSameEverywhere) {
  // Negative zero loses its sign, and NaN and the infinities become null because JSON has no
  // number for them. 123456789 needs nine digits, so six significant ones push it into exponent
  // form, while 1280 stays plain.
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {2, "2"},
      {-1.5, "-1.5"},
      {1280, "1280"},
      {2.0 / 60, "0.0333333"},
      {0.988888889, "0.988889"},
      {123456789, "1.23457e+08"},
      {1e-7, "1e-07"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonNumber(c.in), c.out) << c.in;
}

TEST(JsonWriter, BreaksLinesOnlyAboveTheBreakDepth) {
  // At depth 2 the outer object and its list put entries on lines of their own, and the objects
  // inside the list stay on one line. The empty array sits at the same level as the list but
  // prints as [] with no break.
  const auto write = [](int breakDepth) {
    std::ostringstream out;
    JsonWriter w(out, breakDepth);
    w.BeginObject();
    w.Key("frame").Int(-1);
    w.Key("none").StringOrNull(nullptr);
    w.Key("list").BeginArray();
    w.BeginObject().Key("ok").Bool(true).Key("rect").BeginArray().Number(0.5).Int(2).EndArray().EndObject();
    w.BeginObject().EndObject();
    w.EndArray();
    w.Key("empty").BeginArray().EndArray();
    w.Key("s").String("x");
    w.EndObject();
    return out.str();
  };
  EXPECT_EQ(write(0),
            R"({"frame": -1, "none": null, "list": [{"ok": true, "rect": [0.5, 2]}, {}], "empty": [], "s": "x"})");
  EXPECT_EQ(write(2),
            "{\n"
            "  \"frame\": -1,\n"
            "  \"none\": null,\n"
            "  \"list\": [\n"
            "    {\"ok\": true, \"rect\": [0.5, 2]},\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"s\": \"x\"\n"
            "}");
  // Both layouts read back the same.
  EXPECT_EQ(Json::Parse(write(0))["list"][0]["rect"][0].number, 0.5);
  EXPECT_EQ(Json::Parse(write(2))["list"][0]["rect"][1].number, 2);
}

TEST(JsonWriter, ScalarsAtTopLevel) {
  std::ostringstream out;
  // The lowest 64-bit value has no positive counterpart, so printing it by negating first would
  // overflow.
  JsonWriter(out).Int(INT64_MIN);
  EXPECT_EQ(out.str(), "-9223372036854775808");
}

}  // namespace
}  // namespace Quillmark::Tunelet::Automation
