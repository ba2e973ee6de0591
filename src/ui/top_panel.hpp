// The mode bar: the current game mode, shown by the sprites of its three mode buttons, and the status line, in
// which the panels tell the child what is going on. The status line shows whatever was written last.
#pragma once

#include <string>

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet::Audio {
class AudioEffects;
class PlayNotes;
}  // namespace Quillmark::Tunelet::Audio

namespace Quillmark::Tunelet::UI {

class InstrumentsPanel;
class PanelNotes;

class TopPanel : public Platform::Component {
 public:
  enum class GameMode { Freestyle = 0, SongPlay = 1, Random = 2 };

  Platform::ObjectRef panelSongs;
  Platform::ObjectRef panelInfo;
  Platform::Ref<Platform::Text> statusText;
  Platform::ObjectRef freestyleBtn, songplayBtn, randomplayBtn;
  Platform::SpriteRef spFreestyle, spSongplay, spRandom;
  Platform::SpriteRef spFreestyleSel, spSongplaySel, spRandomSel;
  Platform::Ref<InstrumentsPanel> instrumentsPanel;
  Platform::Ref<Audio::PlayNotes> playNotes;  // read by nothing here
  Platform::Ref<PanelNotes> panelNotes;
  Platform::Ref<Audio::AudioEffects> audioEffects;
  GameMode gameMode = GameMode::Freestyle;

  void OnSceneStart() override;
  // Random play: while in Random, at each expiry of the timer release the key pressed last and press a random one.
  void OnFrame() override;
  // In Random Play: when the timer runs out.
  double NextFrameWanted() const override;

  void SetStatusText(const std::string& txt);
  // Every button to its normal sprite, then the current mode's button to its selected one.
  void SetGameModeIcon();

  // The three mode buttons. A tap on the current mode's button does nothing at all; a switch plays the mode
  // sound, stops any tune, shows the song panel only in Song Play and releases every key.
  void TapButtonFreestyle();
  void TapButtonSongPlay();
  void TapButtonRandom();
  // The info button: a click, then the information panel slides in; whatever is playing goes on.
  void TapInfoPanel();

 private:
  float timeBetweenNotes = 0;  // random play's countdown; kept while another mode is active
  std::string lastNotePlayed;  // the note random play pressed last; kept across switches

  // Stops a tune, forgets which was chosen and returns the song panel's object; nullptr when the panel or its
  // component is missing, and the caller stops there.
  Platform::Object* StopSongPlay();
};

const char* GameModeName(TopPanel::GameMode mode);

}  // namespace Quillmark::Tunelet::UI
