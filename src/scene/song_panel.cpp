#include "scene/song_panel.hpp"

#include <iterator>
#include <string>

#include "data/songs_data.hpp"
#include "platform/flourish.hpp"
#include "scene/look.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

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
    art.rect = {{0.1f, 0.06f}, {0.9f, 0.56f}, {0, 0}, {0, 0}};
    Image& image = art.AddComponent<Image>();
    image.sprite = picture ? picture(book[i].name) : nullptr;
    image.preserveAspect = true;
    image.takesPointer = false;
    Object& label = scene.CreateObject("label", &b);
    label.rect = {{0, 0.56f}, {1, 1}, {3, 0}, {-3, -2}};
    Text& text = label.AddComponent<Text>();
    text.text = book[i].title;
    text.fontSize = kTuneTitleSize;
    text.wrap = true;
    text.color = {Look::kLabelInk.r, Look::kLabelInk.g, Look::kLabelInk.b, 0.9f};  // opaque once first shown
  }
}

}  // namespace Quillmark::Tunelet
