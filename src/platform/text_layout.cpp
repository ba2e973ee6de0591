/*
 * Measures, breaks and places text using a built-in table of letter widths. LayOutText relies on
 * TextWidth to decide where a line ends or how far it must shrink, and TextBox centres the result
 * from its stored width and height. Nothing is kept between calls.
 */
#include "platform/text_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quillmark::Platform {

namespace {

// The advances of printable ASCII (space to '~') in thousandths of an em, of Andika Bold.
constexpr std::array<short, 95> kAdvances = {
    269, 381, 530, 605, 605, 764, 662, 305, 420, 420, 508, 586, 325, 437, 347, 527, 605, 605,  605,
    605, 605, 605, 605, 605, 605, 605, 347, 347, 586, 586, 586, 532, 851, 725, 676, 676, 725,  592,
    586, 719, 740, 510, 503, 698, 552, 906, 754, 732, 623, 754, 674, 607, 618, 728, 715, 1042, 667,
    666, 610, 415, 527, 415, 430, 632, 313, 613, 593, 499, 618, 542, 391, 579, 603, 313, 327,  556,
    313, 859, 608, 566, 603, 591, 486, 505, 432, 608, 539, 767, 579, 537, 518, 508, 337, 508,  544};
// Any other character (beyond ASCII, a control): a wide letter's width, so it is never under-counted much.
constexpr short kOtherAdvance = 700;

}  // namespace

float TextWidth(std::string_view text, float size) {
  int thousandths = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a UTF-8 sequence counts once, at its lead byte
    // "Hi" is 740 + 313 = 1053 thousandths, so 21.06 wide at size 20.
    thousandths += byte >= 32 && byte < 127 ? kAdvances[byte - 32] : kOtherAdvance;
  }
  return static_cast<float>(thousandths) * size / 1000.0f;
}

float DrawnTextSize(float fontSize, float scale) {
  return static_cast<float>(std::max(kSmallestPixels, static_cast<int>(std::lround(fontSize * scale))));
}

Rect WholePixels(const Rect& r) {
  // Rounding edges rather than the width lets rectangles that share an edge still meet: x 10.4 and
  // w 5.2 give edges 10 and 16, so a width of 6, not 5.
  const float x0 = std::round(r.x), y0 = std::round(r.y);
  return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

TextLines LayOutText(std::string_view text, float size, float width, bool wrap) {
  TextLines out;
  out.size = size;
  if (text.empty()) return out;
  if (!wrap) {
    const float w = TextWidth(text, size);
    // Width grows in proportion to size, so one division is enough: a text 200 wide at size 20
    // fits 100 at size 10. A width of zero or less leaves the size alone.
    if (w > width && w > 0 && width > 0) out.size = size * width / w;
    out.lines.emplace_back(text);
    out.width = std::min(w, std::max(width, 0.0f));
    return out;
  }
  size_t start = 0;
  // The <= lets a text that ends in a newline give a last, empty line: "a\n" becomes "a" and "".
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    size_t at = 0;
    while (at <= paragraph.size()) {
      const size_t space = std::min(paragraph.find(' ', at), paragraph.size());
      const std::string_view word = paragraph.substr(at, space - at);
      // Runs of spaces give empty words, which are dropped, so words in a line are joined by one
      // space.
      if (!word.empty()) {
        std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
        // Without the empty check, a first word wider than `width` would put an empty line before
        // itself.
        if (!line.empty() && TextWidth(longer, size) > width) {
          out.lines.push_back(std::move(line));
          longer = std::string(word);
        }
        line = std::move(longer);
      }
      at = space + 1;
    }
    out.lines.push_back(std::move(line));
    start = end + 1;
  }
  // Can exceed the `width` asked for when a single word does.
  for (const std::string& l : out.lines) out.width = std::max(out.width, TextWidth(l, size));
  return out;
}

Rect TextBox(const Rect& box, const TextLines& laid) {
  const float h = laid.height();
  return {box.x + (box.w - laid.width) / 2, box.y + (box.h - h) / 2, laid.width, h};
}

}  // namespace Quillmark::Platform
