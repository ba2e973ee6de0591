#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet::UI {

const char* SongPlayStatusName(PanelSongs::SongPlayStatus s) {
  return s == PanelSongs::SongPlayStatus::playing ? "playing" : "stopped";
}

}  // namespace Quillmark::Tunelet::UI
