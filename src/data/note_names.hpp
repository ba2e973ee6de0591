// Note names: the one language keys, voices, sample banks and tunes speak. Compared whole and case-sensitive.
#pragma once

#include <array>
#include <string_view>

namespace Quillmark::Tunelet {

inline constexpr int kKeyCount = 8;
inline constexpr std::array<std::string_view, kKeyCount> kNoteNames = {"C", "D", "E", "F", "G", "A", "B", "C2"};

// Key index 0..7 of a note name, or -1 when the text is none of the eight.
constexpr int KeyIndex(std::string_view note) {
  for (int i = 0; i < kKeyCount; ++i)
    if (kNoteNames[i] == note) return i;
  return -1;
}

}  // namespace Quillmark::Tunelet
