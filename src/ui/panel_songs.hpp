// The song panel, shown in Learn A Tune: 26 tune buttons and the guided play of the chosen tune. It lights the key
// of the tune's next note, the keyboard lets only that key sound, and each release of it lets the next frame light
// the following note; a second after the last release the status line reads "Learn A tune". The panel owns the
// song play state that the keyboard reads and the mode switches stop.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/songs_data.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Audio {
class AudioEffects;
}  // namespace Quillmark::Tunelet::Audio

namespace Quillmark::Tunelet::UI {

class PanelNotes;
class TopPanel;

class PanelSongs : public Platform::Component {
 public:
  enum class SongPlayStatus { stopped = 0, playing = 1 };

  Platform::Ref<TopPanel> topPanel;
  Platform::Ref<PanelNotes> panelNotes;
  int32_t SongPlayptr = 0;  // index in the current song of the next note to light
  bool stepthru = true;     // the next per-frame step may light the next note
  Platform::Ref<Audio::AudioEffects> audioEffects;
  SongPlayStatus songPlayStatus = SongPlayStatus::stopped;

  // Makes every tune button's label opaque in the colour of the first one's.
  void OnSceneStart() override;
  // Lights the next note once the lit one has been released; past the last note, the end of the tune.
  void OnFrame() override;
  // Lighting the next note waits for a frame.
  double NextFrameWanted() const override;

  // A tune button's click: `go` is the button's own object, told apart by its name.
  void SongsPress(const Platform::ObjectRef& go);

 private:
  void HiliteNoteForSongPlay(std::string_view note);
  Platform::Task EndOfSong();
};

const char* SongPlayStatusName(PanelSongs::SongPlayStatus s);

}  // namespace Quillmark::Tunelet::UI
