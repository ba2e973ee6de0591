// The song panel's play state, as the keyboard reads and writes it. Guided play itself comes with the song book.
#pragma once

#include <cstdint>

#include "platform/scene.hpp"

namespace Quillmark::Tunelet::UI {

class PanelSongs : public Platform::Component {
 public:
  enum class SongPlayStatus { stopped = 0, playing = 1 };

  int32_t SongPlayptr = 0;  // index in the current song of the next note to light
  bool stepthru = true;     // the next per-frame step may light the next note
  SongPlayStatus songPlayStatus = SongPlayStatus::stopped;
};

const char* SongPlayStatusName(PanelSongs::SongPlayStatus s);

}  // namespace Quillmark::Tunelet::UI
