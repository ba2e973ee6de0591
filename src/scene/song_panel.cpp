#include "scene/song_panel.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "data/songs_data.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

namespace {

// Nine columns by three rows fill the panel's 1280 x 220 with buttons of 132 x 64: about a finger's width on a
// tablet, and every tune one tap away.
constexpr int kColumns = 9;
constexpr float kMargin = 12, kGapX = 8, kGapY = 8, kTop = 6;
constexpr float kMaxFont = 20, kMinFont = 14;
// A sans font's letters average about half their size across; a little room is left at the ends.
constexpr float kLetterWidth = 0.52f, kLabelFill = 0.92f;

// The biggest type the title fits in the button's width at, within readable bounds.
float FontFor(const std::string& title, float width) {
  const float fit = width * kLabelFill / (kLetterWidth * static_cast<float>(title.size()));
  return std::clamp(fit, kMinFont, kMaxFont);
}

}  // namespace

void BuildSongPanel(Object& panel, SpriteRef backdrop, SpriteRef button) {
  Scene& scene = panel.scene();
  auto* songs = panel.GetComponent<UI::PanelSongs>();
  panel.AddComponent<Image>().sprite = std::move(backdrop);

  const Rect area = panel.WorldRect();
  const auto& book = Data::SongsData::kBook;
  const int rows = (static_cast<int>(std::size(book)) + kColumns - 1) / kColumns;
  // Whole layout pixels, the spare width split between the two sides.
  const float w = std::floor((area.w - 2 * kMargin - (kColumns - 1) * kGapX) / kColumns);
  const float h = std::floor((area.h - 2 * kTop - static_cast<float>(rows - 1) * kGapY) / static_cast<float>(rows));
  const float left = std::floor((area.w - kColumns * w - (kColumns - 1) * kGapX) / 2);
  const Ref<UI::PanelSongs> target = songs;
  for (size_t i = 0; i < std::size(book); ++i) {
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    Object& b = scene.CreateObject(book[i].control, &panel);
    b.rect = Placement::Box(left + static_cast<float>(col) * (w + kGapX),
                            kTop + static_cast<float>(row) * (h + kGapY), w, h);
    b.AddComponent<Image>().sprite = button;
    Button& click = b.AddComponent<Button>();
    const ObjectRef self = b;
    click.onClick.push_back([target, self] {
      if (auto* p = target.get()) p->SongsPress(self);
    });
    Object& label = scene.CreateObject("label", &b);
    Text& text = label.AddComponent<Text>();
    text.text = book[i].title;
    text.fontSize = FontFor(text.text, w);
    text.color = {0.2f, 0.2f, 0.3f, 0.9f};  // the panel makes them opaque when first shown
  }
}

}  // namespace Quillmark::Tunelet
