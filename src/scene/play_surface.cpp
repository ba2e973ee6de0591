// The play surface's builders: the mode bar, the instruments, the song panel and the keyboard, on the main canvas.
#include <iterator>
#include <string>

#include "data/songs_data.hpp"
#include "platform/flourish.hpp"
#include "platform/host.hpp"
#include "platform/ui.hpp"
#include "scene/builders.hpp"
#include "scene/celebration.hpp"
#include "scene/look.hpp"
#include "scene/screen_layout.hpp"
#include "scene/song_panel.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"
#include "ui/top_panel.hpp"

namespace Quillmark::Tunelet::Builders {

using namespace Platform;
using namespace Look;

Object& Box(Scene& scene, const std::string& name, Object* parent, float x, float y, float w, float h) {
  Object& o = scene.CreateObject(name, parent);
  o.rect = Placement::Box(x, y, w, h);
  return o;
}

Text& Label(Scene& scene, const std::string& name, Object* parent, const std::string& text, float size) {
  Object& o = scene.CreateObject(name, parent);
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = {0.2f, 0.2f, 0.3f, 1};
  return t;
}

// Mode bar across the top: the three modes, the grown-ups' button and the status line.
void BuildModeBar(Scene& scene, Object* canvas, const SpriteMaker& sprite, ScreenLayout& screen, Parts& parts) {
  Object& top = Box(scene, "topPanel", canvas, 0, 0, kReferenceWidth, 110);
  screen.topBar = top;
  top.AddComponent<Image>().sprite = sprite("spTopPanel", {0.55f, 0.8f, 0.95f, 1});
  auto& topPanel = top.AddComponent<UI::TopPanel>();
  struct ModeLook {
    const char* button;
    const char* sprite;
  };
  const ModeLook modes[3] = {
      {"freestyleBtn", "spFreestyle"}, {"songplayBtn", "spSongplay"}, {"randomplayBtn", "spRandom"}};
  Object* modeButtons[3];
  for (int i = 0; i < 3; ++i) {
    Object& b = Box(scene, modes[i].button, &top, 20.0f + static_cast<float>(i) * 110.0f, 10, 96, 90);
    b.AddComponent<Image>().sprite = sprite(modes[i].sprite, kButton);
    b.AddComponent<Button>();
    modeButtons[i] = &b;
    screen.modeButtons[static_cast<size_t>(i)] = b;
  }
  using ModeTap = void (UI::TopPanel::*)();
  const ModeTap taps[3] = {&UI::TopPanel::TapButtonFreestyle, &UI::TopPanel::TapButtonSongPlay,
                           &UI::TopPanel::TapButtonRandom};
  for (int i = 0; i < 3; ++i)
    modeButtons[i]->GetComponent<Button>()->onClick.push_back([top = Ref<UI::TopPanel>(topPanel), tap = taps[i]] {
      if (auto* t = top.get()) (t->*tap)();
    });
  topPanel.freestyleBtn = modeButtons[0];
  topPanel.songplayBtn = modeButtons[1];
  topPanel.randomplayBtn = modeButtons[2];
  topPanel.spFreestyle = sprite("spFreestyle", kButton);
  topPanel.spSongplay = sprite("spSongplay", kButton);
  topPanel.spRandom = sprite("spRandom", kButton);
  topPanel.spFreestyleSel = sprite("spFreestyleSel", kButtonSel);
  topPanel.spSongplaySel = sprite("spSongplaySel", kButtonSel);
  topPanel.spRandomSel = sprite("spRandomSel", kButtonSel);
  // The grown-ups' button comes after the modes, in their size and look.
  Object& infoButton = Box(scene, "infoBtn", &top, 350, 10, 96, 90);
  infoButton.AddComponent<Image>().sprite = sprite("spInfoBtn", kButton);
  screen.modeButtons[3] = infoButton;
  infoButton.AddComponent<Button>().onClick.push_back([top = Ref<UI::TopPanel>(topPanel)] {
    if (auto* t = top.get()) t->TapInfoPanel();
  });
  Object& status = Box(scene, "statusText", &top, 470, 20, 780, 70);
  Text& statusLabel = status.AddComponent<Text>();
  statusLabel.fontSize = 44;
  statusLabel.color = {0.1f, 0.15f, 0.3f, 1};
  topPanel.statusText = statusLabel;
  screen.status = status;
  parts.topPanel = &topPanel;
}

// Instrument panel: two rows of eight.
void BuildInstruments(Scene& scene, Object* canvas, const SpriteMaker& sprite, ScreenLayout& screen, Parts& parts) {
  Object& instruments = Box(scene, "instrumentsPanel", canvas, 0, 120, kReferenceWidth, 220);
  screen.instruments = instruments;
  // A tray under the buttons: the room around them reads as part of the panel, and a tap there reaches nothing.
  instruments.AddComponent<Image>().sprite = sprite("spInstrumentsPanel", {0.9f, 0.94f, 0.99f, 1});
  auto& instrumentsPanel = instruments.AddComponent<UI::InstrumentsPanel>();
  for (size_t i = 0; i < std::size(UI::InstrumentsPanel::kRows); ++i) {
    const UI::InstrumentsPanel::Row& row = UI::InstrumentsPanel::kRows[i];
    const std::string stem = row.stem;
    const float x = 20.0f + static_cast<float>(i % 8) * 155.0f;
    const float y = 10.0f + static_cast<float>(i / 8) * 105.0f;
    Object& b = Box(scene, stem + "Btn", &instruments, x, y, 145, 95);
    screen.instrumentButtons[i] = b;
    SpriteRef normal = sprite("sp_" + stem, kButton);
    SpriteRef selected = sprite("sp_" + stem + "Sel", kButtonSel);
    Image& card = b.AddComponent<Image>();
    card.sprite = normal;
    card.preserveAspect = true;  // in the compact strip the button is a little taller than its card
    Button& button = b.AddComponent<Button>();
    ColorSet colors = button.colorSet();
    colors.normal.a = 0.9f;  // the panel makes them opaque when it draws the selection
    button.SetColorSet(colors);
    // The name sits in the card's plain strip along the bottom, under the picture, where the layout puts it.
    Text& name = Label(scene, "label", &b, row.label, ScreenPlan::kInstrumentNameSize);
    name.color = kLabelInk;
    instrumentsPanel.*row.button = b;
    instrumentsPanel.*row.normal = normal;
    instrumentsPanel.*row.selected = selected;
    const ObjectRef self = b;
    button.onClick.push_back([panel = Ref<UI::InstrumentsPanel>(instrumentsPanel), self] {
      if (auto* p = panel.get()) p->InstrumentClick(self);
    });
  }
  parts.instrumentsPanel = &instrumentsPanel;
}

// Song panel: hidden until Learn A Tune.
void BuildSongs(Scene& scene, Object* canvas, const SpriteMaker& sprite, ScreenLayout& screen, Parts& parts) {
  Object& songs = Box(scene, "panelSongs", canvas, 0, 120, kReferenceWidth, 220);
  auto& panelSongs = songs.AddComponent<UI::PanelSongs>();
  panelSongs.spSongButton = sprite("spSongButton", kButton);
  panelSongs.spSongButtonSel = sprite("spSongButtonSel", kButtonSel);
  ResourceStore& store = sprite.store();
  BuildSongPanel(songs, sprite("spSongPanel", {0.93f, 0.9f, 0.8f, 1}), panelSongs.spSongButton,
                 [&](const std::string& tune) { return OptionalSprite(store, "sprites/tunes/" + tune); });
  songs.SetShown(false);
  screen.songs = songs;
  screen.tuneButtons = panelSongs.tuneButtons;
  parts.songs = &songs;
  parts.panelSongs = &panelSongs;
}

// Keyboard: eight keys with gaps between them, and the confetti that flies over them.
void BuildKeyboard(Scene& scene, Object* canvas, const SpriteMaker& sprite, ScreenLayout& screen, Parts& parts) {
  Object& keyboard = Box(scene, "panelNotes", canvas, 0, 350, kReferenceWidth, 450);
  screen.keyboard = keyboard;
  auto& panelNotes = keyboard.AddComponent<UI::PanelNotes>();
  const Ref<UI::PanelNotes> keysRef = panelNotes;
  auto bind = [keysRef](UI::PanelNotes::KeyOp op) {
    return [keysRef, op] {
      if (auto* p = keysRef.get()) (p->*op)();
    };
  };
  // The computer's home row plays and lets go of the keys itself, as a press and release do.
  auto& computerKeys = keyboard.AddComponent<KeyBindings>();
  for (size_t i = 0; i < std::size(UI::PanelNotes::kKeys); ++i) {
    const UI::PanelNotes::Key& fields = UI::PanelNotes::kKeys[i];
    const std::string stem(fields.stem);
    Object& key = Box(scene, "note" + stem, &keyboard, 20.0f + static_cast<float>(i) * 155.0f, 20, 145, 410);
    panelNotes.*fields.normal = sprite("spNote" + stem, kKeyWhite);
    panelNotes.*fields.down = sprite("spNote" + stem + "down", kKeyDown);
    panelNotes.*fields.hilite = sprite("spNoteHilite" + stem, kKeyHilite);
    key.AddComponent<Image>().sprite = panelNotes.*fields.normal;
    key.AddComponent<Flourish>();
    screen.keys[i] = key;
    // The key's letter and note, at their own shape over the stretched key; the key takes the pointer.
    Object& face = scene.CreateObject("face", &key);
    face.rect = {{0.06f, 0.58f}, {0.94f, 0.97f}, {0, 0}, {0, 0}};
    Image& faceImage = face.AddComponent<Image>();
    faceImage.sprite = OptionalSprite(sprite.store(), "sprites/spNoteFace" + stem);
    faceImage.preserveAspect = true;
    faceImage.takesPointer = false;
    auto& events = key.AddComponent<PointerEvents>();
    events.onEnter.push_back(bind(fields.onEnter));
    events.onExit.push_back(bind(fields.onExit));
    events.onDown.push_back(bind(fields.onDown));
    events.onUp.push_back(bind(fields.onUp));
    // Not through a pointer's down and up, which are ignored while a finger is on the screen (a finger presses
    // through enter and exit): a key pressed while a finger holds another would go unheard, or stay down.
    computerKeys.Bind(std::string(1, fields.computerKey), bind(fields.play), bind(fields.release));
    panelNotes.*fields.object = key;
  }
  parts.panelNotes = &panelNotes;
  parts.celebration = &BuildCelebration(keyboard);
}

}  // namespace Quillmark::Tunelet::Builders
