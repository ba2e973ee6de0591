// The stored settings' text, the same on the desktop (a file) and in the browser (local storage): a header
// comment, then one "key = integer" a line.
//
// Read line by line, so one bad line costs only itself:
//
// | a line                                  | reads as                                                      |
// |-----------------------------------------|---------------------------------------------------------------|
// | empty, or a '#' comment                 | nothing                                                       |
// | key = 12   # a comment after the value  | key 12 (a leading '+' and a byte-order mark are taken too)    |
// | key = abc, 1.5, 99999999999, empty      | garbled: the key holds 0, so a switch it keeps reads as off   |
// | key 1, key: 1 (no '=')                  | garbled, the same, when it starts with a key                  |
// | anything else (no key, binary bytes)    | skipped                                                       |
// | a last line cut short, no newline       | as above, and a key the file lacks reads as 0, not as absent  |
//
// Every garbled or skipped line is one problem, "LINE: what". A value reads as on only when it says 1, so a
// choice a person or a damaged disk garbled never turns into a yes.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark::Platform {

inline constexpr size_t kMaxSettingsBytes = 64 * 1024;
inline constexpr size_t kMaxSettingsKeyLength = 200;

struct SettingsReading {
  std::map<std::string, int> values;  // garbled values are here as 0
  std::vector<std::string> problems;  // one a garbled or skipped line: "LINE: what"
  std::string refused;                // why none of it can be used (then `values` is empty)
  bool missing = false;               // nothing stored yet: a first run
  bool notAFile = false;              // a folder, device, FIFO or socket: never read, never replaced
  bool cutShort = false;              // the last line broke off: what it held may be lost, so nothing absent is
                                      // taken for a first run

  bool usable() const { return refused.empty(); }
  // Holds nothing a rewrite would lose.
  bool clean() const { return usable() && problems.empty(); }
};

bool ValidSettingsKey(std::string_view key);
SettingsReading ParseSettings(std::string_view text);
std::string FormatSettings(const std::map<std::string, int>& values);

// What a store writes: the stored values as they are now with this run's changes over them; when what is stored
// now cannot be used at all, everything this run has seen (`view`), so nothing it knew is lost; when it was cut
// short, what it holds over what this run has seen, this run's changes over both.
std::map<std::string, int> MergeSettings(const SettingsReading& now, const std::map<std::string, int>& changes,
                                         const std::map<std::string, int>& view);

}  // namespace Quillmark::Platform
