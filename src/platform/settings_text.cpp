/*
 * Turns settings text into a map of integers and back, and works out what a rewrite should hold.
 * ParseSettings goes through the text line by line and records trouble in the reading instead of
 * failing; MergeSettings lays a run's changes over such a reading, and FormatSettings writes a map
 * in the form ParseSettings takes. No state is kept between calls.
 */
#include "platform/settings_text.hpp"

#include <charconv>
#include <system_error>

namespace Quillmark::Platform {

namespace {

constexpr const char* kHeader =
    "# Tunelet's settings: one \"key = integer\" a line. Tunelet writes this file itself; an edit is read at the\n"
    "# next start.\n";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes of 128 and up fail whether char is signed or not, being either negative or above 127.
bool IsKeyChar(char c) { return c > ' ' && c < 127 && c != '=' && c != '#'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A whole number in int's range, with an optional sign.
bool WholeNumber(std::string_view text, int* value) {
  // std::from_chars takes a '-' but no '+', so the plus has to go first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Both checks are needed: "1.5" parses as 1 without an error but stops at the '.', while
  // 99999999999 is read to its end and reports out of range.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// What a line that is not understood is called in a message: printable, and short.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, 40)) shown += c >= ' ' && c < 127 ? c : '?';
  return shown;
}

}  // namespace

bool ValidSettingsKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxSettingsKeyLength) return false;
  for (char c : key)
    if (!IsKeyChar(c)) return false;
  return true;
}

SettingsReading ParseSettings(std::string_view text) {
  SettingsReading reading;
  if (text.size() > kMaxSettingsBytes) {
    reading.refused = "larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
    return reading;
  }
  // Left in place, the mark's bytes would join the first key and make it invalid.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  int lineNo = 0;
  // A text that ends in a newline leaves pos at its size, so no empty extra line follows and
  // `last` stays false throughout.
  for (size_t pos = 0; pos < text.size();) {
    size_t eol = text.find('\n', pos);
    const bool last = eol == std::string_view::npos;
    if (last) eol = text.size();
    std::string_view line(text.data() + pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    const auto problem = [&](const std::string& what) {
      reading.problems.push_back(std::to_string(lineNo) + ": " + what);
      // A bad last line with no newline after it is where the file broke off.
      reading.cutShort = reading.cutShort || last;
    };
    if (line.find('\0') != std::string_view::npos) {
      problem("binary data, skipped");
      continue;
    }
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // "PrivacyPrefs 0" or "PrivacyPrefs: 0": meant as a setting, so it must not fall back to the default.
      size_t end = 0;
      while (end < line.size() && IsKeyChar(line[end]) && line[end] != ':') ++end;
      // A colon ends the key only here; in a line with an '=' it is an ordinary key character.
      const std::string_view key = line.substr(0, end);
      if (ValidSettingsKey(key)) {
        reading.values[std::string(key)] = 0;
        problem(std::string(last ? "cut short" : "no '='") + ", so " + std::string(key) + " reads as 0");
      } else {
        problem("not a setting, skipped: '" + Shown(line) + "'");
      }
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    std::string_view number = line.substr(eq + 1);
    // The comment is cut off before trimming, so " 12 # loud" comes down to "12".
    number = Trim(number.substr(0, number.find('#')));
    if (!ValidSettingsKey(key)) {
      problem("not a key, skipped: '" + Shown(key) + "'");
      continue;
    }
    int value = 0;
    if (!WholeNumber(number, &value)) {
      reading.values[std::string(key)] = 0;
      problem("'" + Shown(number) + "' is not a whole number, so " + std::string(key) + " reads as 0");
      continue;
    }
    // The last line for a key wins, garbled ones included: "a = 5" followed by "a = x" leaves 0.
    reading.values[std::string(key)] = value;
  }
  return reading;
}

std::string FormatSettings(const std::map<std::string, int>& values) {
  std::string text = kHeader;
  for (const auto& [key, value] : values) text += key + " = " + std::to_string(value) + "\n";
  return text;
}

std::map<std::string, int> MergeSettings(const SettingsReading& now, const std::map<std::string, int>& changes,
                                         const std::map<std::string, int>& view) {
  if (!now.usable()) return view;
  // Say the view is a=1, b=2, c=4, the stored text holds a=3 and the change is c=4. Cut short, the
  // result is a=3, b=2, c=4; read whole, b is left out, since its absence is then taken as meant.
  std::map<std::string, int> merged = now.cutShort ? view : std::map<std::string, int>{};
  for (const auto& [key, value] : now.values) merged[key] = value;
  for (const auto& [key, value] : changes) merged[key] = value;
  return merged;
}

}  // namespace Quillmark::Platform
