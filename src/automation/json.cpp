/*
 * Writes JSON straight to a stream as the calls come in, keeping only a stack of the open
 * containers. Values, keys and opening brackets first pass through BeforeValue, which puts the
 * comma, line break or space due at that point. The caller must pair each Begin with its End and
 * give each key exactly one value, since nothing here checks it.
 */
#include "automation/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Quillmark::Tunelet::Automation {

namespace {

// Length of the well-formed UTF-8 sequence at s[i] (overlongs, surrogates and values past U+10FFFF rejected),
// or 0.
size_t Utf8Length(std::string_view s, size_t i) {
  // The cast keeps bytes from 0x80 up positive where char is signed; the range tests below depend
  // on it.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the later bytes are read, or a sequence cut off at the end of the text would
  // be read past its end.
  if (i + n > s.size()) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      default: break;
    }
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
      continue;
    }
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      // Replaces one byte and tries again at the next, so a three-byte sequence cut after two
      // bytes gives two replacement characters.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return "0";  // one spelling for both zeros
  char buf[32];
  // 1234567 becomes "1.23457e+06"; the longest result is far shorter than the buffer.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

void JsonWriter::NewLine(size_t depth) {
  out_ << '\n';
  for (size_t i = 0; i < depth; ++i) out_ << "  ";
}

void JsonWriter::BeforeValue() {
  // The value right after a key belongs on the key's line and was already counted with it, so it
  // gets no comma or break.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (l.count > 0) out_ << ',';
  if (l.broken)
    NewLine(levels_.size());
  else if (l.count > 0)
    out_ << ' ';
  ++l.count;
}

JsonWriter& JsonWriter::Open(char bracket, bool object) {
  BeforeValue();
  out_ << bracket;
  // The depth is taken before the push, so the outermost container has depth 0.
  levels_.push_back({object, static_cast<int>(levels_.size()) < breakDepth_});
  return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
  const Level l = levels_.back();
  levels_.pop_back();
  // The level is already popped, so the bracket lines up with the line that opened it. An empty
  // container closes at once, as [] or {}.
  if (l.broken && l.count > 0) NewLine(levels_.size());
  out_ << bracket;
  return *this;
}

JsonWriter& JsonWriter::BeginObject() { return Open('{', true); }
JsonWriter& JsonWriter::EndObject() { return Close('}'); }
JsonWriter& JsonWriter::BeginArray() { return Open('[', false); }
JsonWriter& JsonWriter::EndArray() { return Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ << JsonQuote(name) << ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ << JsonQuote(text);
  return *this;
}

JsonWriter& JsonWriter::StringOrNull(const char* text) { return text ? String(text) : Null(); }

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  // Room enough for the longest int64_t, 20 characters with its sign.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);  // never grouped by a stream's locale
  out_.write(buf, r.ptr - buf);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  BeforeValue();
  out_ << JsonNumber(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
  return *this;
}

}  // namespace Quillmark::Tunelet::Automation
