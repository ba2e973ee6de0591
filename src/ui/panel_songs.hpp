// The song panel, shown in Learn A Tune: 26 tune buttons and the guided play of the chosen tune. It lights the key
// of the tune's next note, the keyboard lets only that key sound, and each release of it lets the next frame light
// the following note; a second after the last release the status line reads "Learn A tune". The panel owns the
// song play state that the keyboard reads and the mode switches stop.
//
// The chosen tune's button shows the selected sprite until Learn A Tune is left. The end of a tune is celebrated
// once: the jingle, confetti over the keyboard, and then every tune button pulses once to invite the next.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "data/songs_data.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet::Audio {
class AudioEffects;
}  // namespace Quillmark::Tunelet::Audio

namespace Quillmark::Tunelet::UI {

class Celebration;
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
  Platform::SpriteRef spSongButton, spSongButtonSel;  // a tune button's own sprite, and the chosen one's
  Platform::Ref<Celebration> celebration;
  // The tune buttons in book order, set by the scene as it builds them.
  std::array<Platform::ObjectRef, std::size(Data::SongsData::kBook)> tuneButtons;

  // Makes every tune button's label opaque in the colour of the first one's.
  void OnSceneStart() override;
  // Lights the next note once the lit one has been released; past the last note, the end of the tune.
  void OnFrame() override;
  // Lighting the next note waits for a frame.
  double NextFrameWanted() const override;

  // A tune button's click: `go` is the button's own object, told apart by its name.
  void SongsPress(const Platform::ObjectRef& go);
  // Learn A Tune is left: no tune button is marked any more, and none is about to invite the next tune.
  void ForgetChoice();

 private:
  void HiliteNoteForSongPlay(std::string_view note);
  Platform::Task EndOfSong();
  void Celebrate();
  // Every tune button to its own sprite, `chosen` (when one of them) to the selected one.
  void MarkTune(const Platform::Object* chosen);
  // Each tune button's flourish: `pulseAfter` >= 0 starts one pulse that many seconds from now, below 0 ends it.
  void PulseTuneButtons(double pulseAfter);

  bool celebrated_ = false;  // the tune played now has had its end celebrated
};

const char* SongPlayStatusName(PanelSongs::SongPlayStatus s);

}  // namespace Quillmark::Tunelet::UI
