// Note names: the one language keys, voices, sample banks and tunes speak. Compared whole and case-sensitive.
#pragma once

#include <array>
#include <string_view>

namespace Quillmark::Tunelet {

inline constexpr int kKeyCount = 8;

// One row a note, C up to the upper C: its name and the ending of its sample's file name.
struct Note {
  std::string_view name;
  std::string_view sampleSuffix;
};
inline constexpr std::array<Note, kKeyCount> kNotes = {{
    {"C", "c"},
    {"D", "d"},
    {"E", "e"},
    {"F", "f"},
    {"G", "g"},
    {"A", "a"},
    {"B", "b"},
    {"C2", "c2"},
}};

// The names alone, taken from kNotes, for readers that only list or index names.
inline constexpr std::array<std::string_view, kKeyCount> kNoteNames = [] {
  std::array<std::string_view, kKeyCount> names{};
  for (int i = 0; i < kKeyCount; ++i) names[i] = kNotes[i].name;
  return names;
}();

// Index 0..7 of a note name in kNotes, or -1 when the text is none of the eight.
constexpr int KeyIndex(std::string_view note) {
  for (int i = 0; i < kKeyCount; ++i)
    if (kNotes[i].name == note) return i;
  return -1;
}

}  // namespace Quillmark::Tunelet
