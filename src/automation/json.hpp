// A small streaming JSON writer: what the automation's snapshots are written with.
// Numbers print the same on every machine and locale (integers plain, other numbers in 6 significant digits),
// so two runs that agree give identical bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark::Tunelet::Automation {

// `text` as a JSON string literal, quotes included. Bytes that are not valid UTF-8 become U+FFFD.
std::string JsonQuote(std::string_view text);
// A finite number in at most 6 significant digits ("2", "0.5", "1e+07"); NaN and infinities as null.
std::string JsonNumber(double value);

class JsonWriter {
 public:
  // Containers opened at a nesting depth below `breakDepth` put each member on a line of its own, indented by
  // two spaces a level; deeper ones stay on one line. 0 writes everything on one line.
  explicit JsonWriter(std::ostream& out, int breakDepth = 0) : out_(out), breakDepth_(breakDepth) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member; only inside an object.
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view text);
  JsonWriter& StringOrNull(const char* text);  // nullptr: null
  JsonWriter& Int(int64_t value);
  JsonWriter& Number(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

 private:
  struct Level {
    bool object;
    bool broken;
    int count = 0;
  };
  void BeforeValue();
  JsonWriter& Open(char bracket, bool object);
  JsonWriter& Close(char bracket);
  void NewLine(size_t depth);

  std::ostream& out_;
  int breakDepth_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

}  // namespace Quillmark::Tunelet::Automation
