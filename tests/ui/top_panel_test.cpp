// The mode bar: its icons follow the game mode and its status line shows what was written last.
#include "ui/top_panel.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Mode = UI::TopPanel::GameMode;

// Checks that the mode bar's icons follow gameMode once SetGameModeIcon is called, and that the
// status line holds the last text written. Setting gameMode alone is not relied on to redraw
// anything, so the tests set it first and then call the method.
class TopPanelTest : public TuneletTest {
 protected:
  std::vector<std::string> Icons() {
    return {SpriteOf("freestyleBtn"), SpriteOf("songplayBtn"), SpriteOf("randomplayBtn")};
  }
};

TEST_F(TopPanelTest, EachModeSelectsExactlyItsOwnButton) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Icons(), (V{"spFreestyleSel", "spSongplay", "spRandom"})) << "right after start";
  // Freestyle comes last because it is the starting mode: by then another button is selected, so
  // its icon has to change back.
  const std::pair<Mode, V> cases[] = {{Mode::SongPlay, {"spFreestyle", "spSongplaySel", "spRandom"}},
                                      {Mode::Random, {"spFreestyle", "spSongplay", "spRandomSel"}},
                                      {Mode::Freestyle, {"spFreestyleSel", "spSongplay", "spRandom"}}};
  for (const auto& [mode, icons] : cases) {
    refs.topPanel->gameMode = mode;
    refs.topPanel->SetGameModeIcon();
    refs.topPanel->SetGameModeIcon();  // twice is the same as once
    EXPECT_EQ(Icons(), icons) << GameModeName(mode);
  }
}

TEST_F(TopPanelTest, TheStatusLineShowsTheLastText) {
  EXPECT_EQ(Obj("statusText").GetComponent<Platform::Text>()->text, "Freestyle Piano");
  refs.topPanel->SetStatusText("Learn A Tune");
  // An empty text must replace the old one, not be ignored.
  refs.topPanel->SetStatusText("");
  EXPECT_EQ(Status(), "");
}

TEST_F(TopPanelTest, AMissingButtonStopsTheIconsThere) {
  refs.topPanel->gameMode = Mode::Random;
  refs.topPanel->songplayBtn = {};
  refs.topPanel->SetGameModeIcon();
  // Selected at the start, so its plain sprite shows that the update began before it stopped at
  // the missing button.
  EXPECT_EQ(SpriteOf("freestyleBtn"), "spFreestyle");
  EXPECT_EQ(SpriteOf("randomplayBtn"), "spRandom") << "stopped before the selection";
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
