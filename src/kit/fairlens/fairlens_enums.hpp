// The enumerations the inspector annotations take: a title's size and the named colours.
#pragma once

#include <string_view>

#include "kit/fairlens/reflection.hpp"

namespace Quillmark::Kit::Fairlens {

class FairlensEnums {
 public:
  FairlensEnums() = delete;

  // The numbers run from 0 without gaps because EnumValue::Name() uses them to index the name
  // tables below.
  enum class TitleSize { large = 0, medium = 1, small = 2 };
  enum class Color {
    black = 0,
    blue = 1,
    cyan = 2,
    green = 3,
    grey = 4,
    magenta = 5,
    red = 6,
    yellow = 7,
    white = 8
  };
};

template <>
struct EnumNames<FairlensEnums::TitleSize> {
  static constexpr std::string_view kNames[] = {"large", "medium", "small"};
};
// Entries must follow the order of the enumerators: green is 3 and reads kNames[3]. A number past
// the end shows as empty text.
template <>
struct EnumNames<FairlensEnums::Color> {
  static constexpr std::string_view kNames[] = {"black",   "blue", "cyan",   "green", "grey",
                                                "magenta", "red",  "yellow", "white"};
};
// ToValue fills in names only where this specialisation is visible; without it a font style
// carries its number alone.
template <>
struct EnumNames<FontStyle> {
  static constexpr std::string_view kNames[] = {"Normal", "Bold", "Italic", "BoldAndItalic"};
};

}  // namespace Quillmark::Kit::Fairlens
