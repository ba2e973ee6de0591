// The instruments and keys the toy keyboard offers, and the interface sounds.
#pragma once

#include <array>
#include <string_view>

namespace tunelet::samples {

struct Instrument {
  std::string_view prefix;  // file-name prefix the player looks clips up by
  int program;              // General MIDI program, 0-based, bank 0
  int octave = 0;           // where its keys sound, in octaves from the keyboard's C4 to C5
};

struct Key {
  std::string_view suffix;
  int midi_key;
};

// The programs were chosen by ear for a child's first instruments and checked for being in tune
// in the bundled soundfont; swapping one means re-running the clip checks. Each plays the keys'
// octave in a register of its own: at one pitch the cello could not be told from the violin, nor
// the trombone from the flute, and a recorder or a xylophone cannot play as low as C4 at all.
inline constexpr std::array<Instrument, 16> kInstruments{{
    {"piano", 0},
    {"flute", 73},
    {"eguitar", 27},
    {"sax", 65},
    {"organ", 20},  // reed organ: the church organ (19) sounds 7 to 28 cents sharp
    {"guitar", 24},
    {"clarinet", 71},
    {"trombone", 57, -1},  // the tenor trombone's middle, as the cello's
    // Celesta, from its lowest octave: the tubular bells (14) have almost no fundamental, and the
    // celesta's C6 sounds 10 cents sharp.
    {"bells", 8},
    {"violin", 40},
    {"harp", 46},
    {"cello", 42, -1},  // the cello's singing octave, below the violin's
    {"banjo", 105},
    // Pan flute: the recorder (74) attacks 14 to 17 cents sharp. A child's recorder starts at C5.
    {"recorder", 75, 1},
    {"xylo", 13, 1},  // a xylophone's lowest bar is F4 or higher
    {"drum", 114},
}};

// One octave of white keys, C4 up to C5, as the keyboard names them; an instrument shifts them by its octave.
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
