/*
 * Parses one JSON text by recursive descent, with a single forward offset as the state its steps
 * share. Document asks for the top value; Value picks the kind from the next character and calls
 * itself for nested items and members. A step that succeeds leaves the offset just past what it
 * read, and Fail puts the current offset in the exception. The subscript operators then walk the
 * finished tree and throw instead of returning a default.
 */
#include "json_value.hpp"

#include <cstdlib>
#include <stdexcept>

namespace Quillmark::Tunelet::TestSupport {

namespace {

class Reader {
 public:
  // Keeps a view, so the text must outlive the reader. The strings in the result are copies.
  explicit Reader(std::string_view text) : s_(text) {}

  Json Document() {
    Json v = Value();
    Blank();
    // Only white space may follow the value: 1 2 fails at offset 2.
    if (i_ != s_.size()) Fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("json: " + what + " at offset " + std::to_string(i_));
  }
  void Blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  // White space stays skipped even when the character does not match; the character itself is
  // consumed only on a match.
  bool Eat(char c) {
    Blank();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Eat(c)) Fail(std::string("expected '") + c + "'");
  }
  // Does not skip white space, which the surrogate pair check in String needs. It does not look
  // past the word either: truex reads as true, and Document then rejects the x.
  bool Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  Json Value() {
    Blank();
    if (i_ >= s_.size()) Fail("unexpected end");
    Json v;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.type = Json::Type::Object;
      if (Eat('}')) return v;
      do {
        Blank();
        std::string key = String();
        Expect(':');
        // Duplicate keys are all kept, and lookup by key returns the first. After a comma another
        // key is required, so a trailing comma fails in String.
        v.members.push_back({std::move(key), Value()});
      } while (Eat(','));
      Expect('}');
    } else if (c == '[') {
      ++i_;
      v.type = Json::Type::Array;
      if (Eat(']')) return v;
      do v.items.push_back(Value());
      while (Eat(','));
      Expect(']');
    } else if (c == '"') {
      v.type = Json::Type::String;
      v.string = String();
    } else if (Word("true")) {
      v.type = Json::Type::Bool;
      v.boolean = true;
    } else if (Word("false")) {
      v.type = Json::Type::Bool;
    } else if (Word("null")) {
    } else {
      // Anything not recognised above is tried as a number, so an unknown word, or the ] after a
      // trailing comma, is reported as a bad number.
      v.type = Json::Type::Number;
      v.number = Number();
    }
    return v;
  }

  // Checks the JSON grammar by hand first, because strtod alone would also take hex, inf or a
  // leading plus.
  double Number() {
    const size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    const auto digits = [&] {
      const size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > from;
    };
    const size_t first = i_;
    if (!digits()) Fail("bad number");
    // The sign is not counted: 0, -0 and 0.5 pass, 01 and -01 do not.
    if (s_[first] == '0' && i_ - first > 1) Fail("leading zero");
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) Fail("bad fraction");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) Fail("bad exponent");
    }
    // The copy supplies the terminating NUL that strtod needs and a string_view does not promise.
    return std::strtod(std::string(s_.substr(start, i_ - start)).c_str(), nullptr);
  }

  unsigned Hex4() {
    if (i_ + 4 > s_.size()) Fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= h - '0';
      else if (h >= 'a' && h <= 'f')
        v |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        v |= h - 'A' + 10;
      else
        Fail("bad \\u escape");
    }
    return v;
  }

  // U+00E9 takes the two-byte branch: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
  static void Utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string String() {
    if (i_ >= s_.size() || s_[i_] != '"') Fail("expected a string");
    ++i_;
    std::string out;
    while (true) {
      if (i_ >= s_.size()) Fail("unterminated string");
      const char c = s_[i_++];
      if (c == '"') return out;
      // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text would
      // count as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) Fail("unterminated escape");
      switch (const char e = s_[i_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!Word("\\u")) Fail("lone surrogate");
            const unsigned lo = Hex4();
            if (lo < 0xDC00 || lo >= 0xE000) Fail("bad surrogate pair");
            // D83C and DFB5 give 0x10000 + (0x3C << 10) + 0x3B5, which is U+1F3B5.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          Utf8(out, cp);
          break;
        }
        default: Fail(std::string("bad escape \\") + e);
      }
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

Json Json::Parse(std::string_view text) { return Reader(text).Document(); }

// On a value that is not an object this is simply false, since its member list is empty; the
// subscript operator throws there.
bool Json::Has(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return true;
  return false;
}

const Json& Json::operator[](std::string_view key) const {
  if (type != Type::Object) throw std::runtime_error("json: not an object, looking for " + std::string(key));
  for (const auto& [k, v] : members)
    if (k == key) return v;
  throw std::runtime_error("json: no member " + std::string(key));
}

const Json& Json::operator[](size_t index) const {
  if (type != Type::Array) throw std::runtime_error("json: not an array");
  if (index >= items.size()) throw std::runtime_error("json: index " + std::to_string(index) + " out of range");
  return items[index];
}

}  // namespace Quillmark::Tunelet::TestSupport
