// The song book's class-level state. The current song is a reference to one of the book's sequences, not a copy;
// it is empty until a tune is chosen.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Data {

class SongsData : public Platform::Component {
 public:
  using Song = std::vector<std::string>;
  static inline const Song* CurrentSong = nullptr;

  // The song field the current song is, or nullptr when none is chosen.
  static const char* CurrentSongName();
};

}  // namespace Quillmark::Tunelet::Data
