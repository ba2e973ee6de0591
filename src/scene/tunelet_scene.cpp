#include "scene/tunelet_scene.hpp"

#include <iterator>
#include <string>

#include "ads/ad_manager.hpp"
#include "app/app_controller.hpp"
#include "app/top_panel.hpp"
#include "audio/audio_effects.hpp"
#include "audio/instrument_notes.hpp"
#include "audio/play_notes.hpp"
#include "data/songs_data.hpp"
#include "platform/audio_source.hpp"
#include "platform/ui.hpp"
#include "scene/song_panel.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

namespace {

// A sprite by its field name: the picture under sprites/ when the assets have one, else a named colour swatch.
class SpriteMaker {
 public:
  explicit SpriteMaker(ResourceStore& store) : store_(store) {}
  SpriteRef operator()(const std::string& name, Color tint) const {
    if (SpriteRef s = store_.LoadSprite("sprites/" + name)) {
      auto named = std::make_shared<Sprite>(*s);
      named->name = name;
      named->tint = tint;
      return named;
    }
    return std::make_shared<Sprite>(Sprite{name, "", tint});
  }

 private:
  ResourceStore& store_;
};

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

constexpr Color kKeyWhite{0.98f, 0.98f, 0.96f, 1};
constexpr Color kKeyDown{0.75f, 0.85f, 1.0f, 1};
constexpr Color kKeyHilite{1.0f, 0.85f, 0.3f, 1};
constexpr Color kButton{0.85f, 0.9f, 0.95f, 1};
constexpr Color kButtonSel{0.45f, 0.75f, 0.35f, 1};

}  // namespace

SceneRefs BuildScene(Host& host) {
  SceneRefs refs;
  ResourceStore& store = host.resources();
  const SpriteMaker sprite(store);

  auto voiceTemplate = std::make_shared<Template>("MusicNote", [](Object& voice) {
    AudioSource& source = voice.AddComponent<AudioSource>();
    source.loop = false;
    voice.AddComponent<Audio::MusicNote>().audioSource = &source;
  });
  store.RegisterTemplate(kVoiceTemplatePath, voiceTemplate);

  host.scene().Load([&](Scene& scene) {
    // Services and singletons first: their creation steps run before anything that may call them.
    Object& adManager = scene.CreateObject("adManager");
    adManager.AddComponent<AdManager>();
    scene.CreateObject("songsData").AddComponent<Data::SongsData>();

    Object& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>().SetSortOrder(0);
    Object* canvas = &canvasObject;

    // Sound effects and the shell.
    Object& fxObject = scene.CreateObject("audioEffects");
    fxObject.AddComponent<AudioSource>();
    auto& fx = fxObject.AddComponent<Audio::AudioEffects>();
    fx.ac_click = store.LoadAudioClip("Audio/Effects/click");
    fx.ac_switchmode = store.LoadAudioClip("Audio/Effects/switchmode");
    auto& app = scene.CreateObject("appController").AddComponent<AppController>();

    // The voice spawner and the sample bank share one object; voices go under their own container.
    Object& playNotesObject = scene.CreateObject("playNotes");
    auto& bank = playNotesObject.AddComponent<Audio::InstrumentNotes>();
    auto& playNotes = playNotesObject.AddComponent<Audio::PlayNotes>();
    Object& notesContainer = scene.CreateObject("notesContainer");
    playNotes.notesContainer = notesContainer;
    playNotes.musicNotePrefab = store.LoadTemplate(kVoiceTemplatePath);

    // Mode bar across the top.
    Object& top = Box(scene, "topPanel", canvas, 0, 0, kReferenceWidth, 110);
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
      Object& b = Box(scene, modes[i].button, &top, 20.0f + i * 110.0f, 10, 96, 90);
      b.AddComponent<Image>().sprite = sprite(modes[i].sprite, kButton);
      b.AddComponent<Button>();
      modeButtons[i] = &b;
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
    Object& status = Box(scene, "statusText", &top, 360, 20, 880, 70);
    Text& statusLabel = status.AddComponent<Text>();
    statusLabel.fontSize = 44;
    statusLabel.color = {0.1f, 0.15f, 0.3f, 1};
    topPanel.statusText = statusLabel;

    // Instrument panel: two rows of eight.
    Object& instruments = Box(scene, "instrumentsPanel", canvas, 0, 120, kReferenceWidth, 220);
    auto& instrumentsPanel = instruments.AddComponent<UI::InstrumentsPanel>();
    for (size_t i = 0; i < std::size(UI::InstrumentsPanel::kRows); ++i) {
      const UI::InstrumentsPanel::Row& row = UI::InstrumentsPanel::kRows[i];
      const std::string stem = row.stem;
      const float x = 20.0f + static_cast<float>(i % 8) * 155.0f;
      const float y = 10.0f + static_cast<float>(i / 8) * 105.0f;
      Object& b = Box(scene, stem + "Btn", &instruments, x, y, 145, 95);
      SpriteRef normal = sprite("sp_" + stem, kButton);
      SpriteRef selected = sprite("sp_" + stem + "Sel", kButtonSel);
      b.AddComponent<Image>().sprite = normal;
      Button& button = b.AddComponent<Button>();
      ColorSet colors = button.colorSet();
      colors.normal.a = 0.9f;  // the panel makes them opaque when it draws the selection
      button.SetColorSet(colors);
      // The name sits in a strip along the bottom, under the picture.
      Label(scene, "label", &b, row.label, 21).GetObject().rect = {{0, 1}, {1, 1}, {4, -29}, {-4, -3}};
      instrumentsPanel.*row.button = b;
      instrumentsPanel.*row.normal = normal;
      instrumentsPanel.*row.selected = selected;
      const ObjectRef self = b;
      button.onClick.push_back([panel = Ref<UI::InstrumentsPanel>(instrumentsPanel), self] {
        if (auto* p = panel.get()) p->InstrumentClick(self);
      });
    }

    // Song panel: hidden until Learn A Tune.
    Object& songs = Box(scene, "panelSongs", canvas, 0, 120, kReferenceWidth, 220);
    auto& panelSongs = songs.AddComponent<UI::PanelSongs>();
    BuildSongPanel(songs, sprite("spSongPanel", {0.93f, 0.9f, 0.8f, 1}), sprite("spSongButton", kButton));
    songs.SetShown(false);

    // Keyboard: eight keys with gaps between them.
    Object& keyboard = Box(scene, "panelNotes", canvas, 0, 350, kReferenceWidth, 450);
    auto& panelNotes = keyboard.AddComponent<UI::PanelNotes>();
    const Ref<UI::PanelNotes> keysRef = panelNotes;
    auto bind = [keysRef](UI::PanelNotes::KeyOp op) {
      return [keysRef, op] {
        if (auto* p = keysRef.get()) (p->*op)();
      };
    };
    // The computer's home row plays the keys as a pointer's press and release would (through Down and Up).
    auto& computerKeys = keyboard.AddComponent<KeyBindings>();
    for (size_t i = 0; i < std::size(UI::PanelNotes::kKeys); ++i) {
      const UI::PanelNotes::Key& fields = UI::PanelNotes::kKeys[i];
      const std::string stem(fields.stem);
      Object& key = Box(scene, "note" + stem, &keyboard, 20.0f + static_cast<float>(i) * 155.0f, 20, 145, 410);
      panelNotes.*fields.normal = sprite("spNote" + stem, kKeyWhite);
      panelNotes.*fields.down = sprite("spNote" + stem + "down", kKeyDown);
      panelNotes.*fields.hilite = sprite("spNoteHilite" + stem, kKeyHilite);
      key.AddComponent<Image>().sprite = panelNotes.*fields.normal;
      auto& events = key.AddComponent<PointerEvents>();
      events.onEnter.push_back(bind(fields.onEnter));
      events.onExit.push_back(bind(fields.onExit));
      events.onDown.push_back(bind(fields.onDown));
      events.onUp.push_back(bind(fields.onUp));
      computerKeys.Bind(std::string(1, fields.computerKey), bind(fields.onDown), bind(fields.onUp));
      panelNotes.*fields.object = key;
    }

    // References between the panels.
    app.audioEffects = fx;
    app.panelSongs = songs;
    app.instrumentPanel = instrumentsPanel;
    panelNotes.instrumentNotes = bank;
    panelNotes.instrumentsPanel = instrumentsPanel;
    panelNotes.panelSongs = panelSongs;
    panelNotes.audioEffects = fxObject;
    panelNotes.playNotes = playNotes;
    playNotes.pnaelSongs = songs;
    panelSongs.topPanel = topPanel;
    panelSongs.panelNotes = panelNotes;
    panelSongs.audioEffects = fx;
    topPanel.panelSongs = songs;
    topPanel.instrumentsPanel = instrumentsPanel;
    topPanel.playNotes = playNotes;
    topPanel.panelNotes = panelNotes;
    topPanel.audioEffects = fx;
    instrumentsPanel.instrumentNotes = bank;
    instrumentsPanel.topPanel = topPanel;
    instrumentsPanel.audioEffects = fx;

    refs.appController = app;
    refs.audioEffects = fx;
    refs.instrumentNotes = bank;
    refs.playNotes = playNotes;
    refs.panelNotes = panelNotes;
    refs.topPanel = topPanel;
    refs.instrumentsPanel = instrumentsPanel;
    refs.panelSongs = panelSongs;
    refs.notesContainer = notesContainer;
  });
  return refs;
}

}  // namespace Quillmark::Tunelet
