// The instruments and keys the toy keyboard offers, and the interface sounds.
#pragma once

#include <array>
#include <string_view>

namespace tunelet::samples {

struct Instrument {
  std::string_view prefix;  // file-name prefix the player looks clips up by
  int program;              // General MIDI program, 0-based, bank 0
};

struct Key {
  std::string_view suffix;
  int midi_key;
};

// The programs were chosen by ear for a child's first instruments and checked for being in tune
// in the bundled soundfont; swapping one means re-running the clip checks.
inline constexpr std::array<Instrument, 16> kInstruments{{
    {"piano", 0},
    {"flute", 73},
    {"eguitar", 27},
    {"sax", 65},
    {"organ", 20},  // reed organ: the church organ (19) sounds 7 to 28 cents sharp
    {"guitar", 24},
    {"clarinet", 71},
    {"trombone", 57},
    {"bells", 8},  // celesta: the tubular bells (14) have almost no fundamental
    {"violin", 40},
    {"harp", 46},
    {"cello", 42},
    {"banjo", 105},
    {"recorder", 75},  // pan flute: the recorder (74) attacks 14 to 17 cents sharp
    {"xylo", 13},
    {"drum", 114},
}};

// One octave of white keys, C4 up to C5.
inline constexpr std::array<Key, 8> kKeys{{
    {"c", 60},
    {"d", 62},
    {"e", 64},
    {"f", 65},
    {"g", 67},
    {"a", 69},
    {"b", 71},
    {"c2", 72},
}};

}  // namespace tunelet::samples
