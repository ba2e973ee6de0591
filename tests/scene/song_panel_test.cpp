// The song panel as a child sees it: all 26 tunes on screen at once, each a finger-sized button with its title,
// clear of the keyboard, and every one of them hit where it is drawn.
#include "scene/song_panel.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

// About 9 mm on a 10-inch tablet at the reference size: what a small finger hits without aiming.
constexpr float kFinger = 60;

class SongPanelLayout : public TuneletTest {
 protected:
  void SetUp() override {
    Click("songplayBtn");
    Step();
  }
};

TEST_F(SongPanelLayout, EveryTuneIsOneTapAwayAndTheKeyboardStaysClear) {
  const Platform::Rect screen{0, 0, Platform::kReferenceWidth, Platform::kReferenceHeight};
  const Platform::Rect keyboard = Obj("panelNotes").WorldRect();
  const Platform::Rect panel = Obj("panelSongs").WorldRect();
  std::vector<Platform::Rect> placed;
  for (const auto& row : Data::SongsData::kBook) {
    Platform::Object& b = Obj(row.control);
    ASSERT_EQ(b.parent(), &Obj("panelSongs")) << row.control;
    const Platform::Rect r = b.WorldRect();
    EXPECT_GE(r.w, kFinger) << row.control;
    EXPECT_GE(r.h, kFinger) << row.control;
    EXPECT_TRUE(r.x >= panel.x && r.y >= panel.y && r.x + r.w <= panel.x + panel.w &&
                r.y + r.h <= panel.y + panel.h)
        << row.control << " inside its panel";
    EXPECT_TRUE(r.x >= screen.x && r.x + r.w <= screen.w && r.y + r.h <= screen.h) << row.control;
    EXPECT_LE(r.y + r.h, keyboard.y) << row.control << " clear of the keyboard";
    for (const Platform::Rect& other : placed)
      EXPECT_FALSE(r.x < other.x + other.w && other.x < r.x + r.w && r.y < other.y + other.h && other.y < r.y + r.h)
          << row.control << " overlaps another tune";
    placed.push_back(r);
    EXPECT_EQ(Platform::PointerTargetAt(scene(), r.Centre()), &b) << row.control << " is hit where it is drawn";
    const auto* label = b.GetComponentInSubtree<Platform::Text>();
    ASSERT_NE(label, nullptr) << row.control;
    EXPECT_FALSE(label->text.empty()) << row.control;
    // The longest word of the longest title sets the size every title gets (see the dump's table of screens).
    EXPECT_GE(label->fontSize, 11) << row.control << ": readable";
  }
  EXPECT_EQ(keyboard.y + keyboard.h, Platform::kReferenceHeight) << "the keyboard keeps its place";
  for (const char* key : {"noteC1", "noteC2"})
    EXPECT_EQ(Platform::PointerTargetAt(scene(), At(key)), &Obj(key)) << key << " still playable";
}

TEST_F(SongPanelLayout, ATapBetweenTuneButtonsReachesNothingBeneath) {
  const Platform::Rect a = Obj("ButtonAlouette").WorldRect();
  const Platform::Rect b = Obj("ButtonAmazingGrace").WorldRect();
  const Platform::Vec2 gap{(a.x + a.w + b.x) / 2, a.y + a.h / 2};
  EXPECT_EQ(Platform::PointerTargetAt(scene(), gap), nullptr) << "no instrument button through the gap";
}

TEST_F(SongPanelLayout, TappingATuneButtonChoosesItsTune) {
  Click("ButtonSilentNight");
  EXPECT_EQ(Status(), "Playing Silent Night");
  EXPECT_EQ(Data::SongsData::CurrentSong, &Data::SongsData::silentNight);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
