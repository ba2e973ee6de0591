#include "scene/song_panel.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "data/songs_data.hpp"
#include "platform/flourish.hpp"
#include "platform/text_layout.hpp"
#include "scene/look.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

namespace {
constexpr float kSideBySide = 1.5f;  // a button this much wider than tall has its title beside the picture
constexpr float kInset = 3;          // the title's margin from the button's edges
}  // namespace

TuneButtonParts ArrangeTuneButton(Vec2 button) {
  if (button.x >= kSideBySide * button.y)
    return {{{0.04f, 0.1f}, {0.36f, 0.9f}, {0, 0}, {0, 0}},
            {{0.36f, 0}, {1, 1}, {kInset, kInset}, {-kInset, -kInset}}};
  return {{{0.1f, 0.06f}, {0.9f, 0.5f}, {0, 0}, {0, 0}}, {{0, 0.5f}, {1, 1}, {kInset, 0}, {-kInset, -2}}};
}

float TuneTitleSize(Vec2 button) {
  // Spare room: a tenth of the width, for a font a little wider than the one measured; a twentieth of the height,
  // for the size's rounding to whole pixels.
  constexpr float kSpareWidth = 0.9f, kSpareHeight = 0.95f, kStep = 0.25f, kSmallest = 4;
  const Rect area = ArrangeTuneButton(button).title.Resolve({0, 0, button.x, button.y});
  const float width = area.w * kSpareWidth, height = area.h * kSpareHeight;
  const auto fits = [&](float size) {
    for (const Data::SongsData::Entry& tune : Data::SongsData::kBook) {
      const TextLines laid = LayOutText(tune.title, size, width, true);
      if (laid.lines.size() > 2 || laid.width > width || laid.height() > height) return false;
    }
    return true;
  };
  // Two lines as tall as the area allow no larger size; from there down to the first that every title fits.
  float size = std::floor(height / (2 * kLineSkip) / kStep) * kStep;
  while (size > kSmallest && !fits(size)) size -= kStep;
  return std::max(size, kSmallest);
}

void BuildSongPanel(Object& panel, SpriteRef backdrop, SpriteRef button,
                    const std::function<SpriteRef(const std::string& tune)>& picture) {
  Scene& scene = panel.scene();
  auto* songs = panel.GetComponent<UI::PanelSongs>();
  panel.AddComponent<Image>().sprite = std::move(backdrop);

  const auto& book = Data::SongsData::kBook;
  const Ref<UI::PanelSongs> target = songs;
  for (size_t i = 0; i < std::size(book); ++i) {
    Object& b = scene.CreateObject(book[i].control, &panel);
    if (songs) songs->tuneButtons[i] = b;
    b.rect = Placement::Box(0, 0, 100, 100);  // until the screen layout places it
    b.AddComponent<Image>().sprite = button;
    b.AddComponent<Flourish>();  // the invitation to choose the next tune
    Button& click = b.AddComponent<Button>();
    const ObjectRef self = b;
    click.onClick.push_back([target, self] {
      if (auto* p = target.get()) p->SongsPress(self);
    });
    // The picture is what a child who cannot read goes by: the top of the button, at its own shape.
    Object& art = scene.CreateObject("picture", &b);
    const TuneButtonParts parts = ArrangeTuneButton({100, 100});  // until the screen layout sizes the buttons
    art.rect = parts.picture;
    Image& image = art.AddComponent<Image>();
    image.sprite = picture ? picture(book[i].name) : nullptr;
    image.preserveAspect = true;
    image.takesPointer = false;
    Object& label = scene.CreateObject("label", &b);
    label.rect = parts.title;
    Text& text = label.AddComponent<Text>();
    text.text = book[i].title;
    text.fontSize = TuneTitleSize({100, 100});
    text.wrap = true;
    text.color = {Look::kLabelInk.r, Look::kLabelInk.g, Look::kLabelInk.b, 0.9f};  // opaque once first shown
  }
}

}  // namespace Quillmark::Tunelet
