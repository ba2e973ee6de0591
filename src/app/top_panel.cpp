/*
 * Marks the current game mode on three buttons and writes the status text if its target exists.
 * Start shows the mode set by then; after a later change of gameMode, SetGameModeIcon has to run
 * again.
 */
#include "app/top_panel.hpp"

namespace Quillmark::Tunelet::UI {

namespace {
// False when the button or its image is missing: the caller stops there.
bool SetSprite(const Platform::ObjectRef& button, const Platform::SpriteRef& sprite) {
  Platform::Object* o = button.get();
  auto* image = o ? o->GetComponent<Platform::Image>() : nullptr;
  if (!image) return false;
  image->sprite = sprite;
  return true;
}
}  // namespace

const char* GameModeName(TopPanel::GameMode mode) {
  switch (mode) {
    case TopPanel::GameMode::Freestyle: return "Freestyle";
    case TopPanel::GameMode::SongPlay: return "SongPlay";
    case TopPanel::GameMode::Random: return "Random";
  }
  return "?";
}

void TopPanel::Start() { SetGameModeIcon(); }

void TopPanel::SetStatusText(const std::string& txt) {
  if (Platform::Text* t = statusText.get()) t->text = txt;
}

void TopPanel::SetGameModeIcon() {
  // Plain sprites go on first, which clears the earlier selection whatever it was. The test stops
  // at the first failure: without songplayBtn, freestyleBtn turns plain, randomplayBtn stays as it
  // was and nothing is marked.
  if (!SetSprite(freestyleBtn, spFreestyle) || !SetSprite(songplayBtn, spSongplay) ||
      !SetSprite(randomplayBtn, spRandom))
    return;
  switch (gameMode) {
    case GameMode::Random: SetSprite(randomplayBtn, spRandomSel); break;
    case GameMode::SongPlay: SetSprite(songplayBtn, spSongplaySel); break;
    case GameMode::Freestyle: SetSprite(freestyleBtn, spFreestyleSel); break;
  }
}

}  // namespace Quillmark::Tunelet::UI
