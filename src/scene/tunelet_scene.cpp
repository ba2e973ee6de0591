#include "scene/tunelet_scene.hpp"

#include <iterator>
#include <string>

#include "ads/ad_manager.hpp"
#include "app/app_controller.hpp"
#include "app/grown_up_gate.hpp"
#include "app/platform_helper.hpp"
#include "audio/audio_effects.hpp"
#include "audio/instrument_notes.hpp"
#include "audio/play_notes.hpp"
#include "data/songs_data.hpp"
#include "kit/noticard/noticard.hpp"
#include "kit/noticard/noticard_templates.hpp"
#include "kit/prefs/prefshelper.hpp"
#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/flourish.hpp"
#include "platform/links.hpp"
#include "platform/locale_privacy.hpp"
#include "platform/ui.hpp"
#include "scene/celebration.hpp"
#include "scene/child_lock_builder.hpp"
#include "scene/look.hpp"
#include "scene/screen_layout.hpp"
#include "scene/song_panel.hpp"
#include "ui/child_lock_switch.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_info.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_privacy.hpp"
#include "ui/panel_songs.hpp"
#include "ui/privacy_controls.hpp"
#include "ui/top_panel.hpp"

#ifndef TUNELET_VERSION
#define TUNELET_VERSION "unknown"
#endif

namespace Quillmark::Tunelet {

using namespace Platform;
using namespace Look;

namespace {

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

// The panels over the play surface cover everything below the mode bar, which stays in reach, on a surface of any
// shape: they are anchored to its sides, their contents to its middle.
constexpr float kPanelTop = 110;
constexpr Placement kPanelIn{{0, 0}, {1, 1}, {0, kPanelTop}, {0, 0}};
constexpr Placement kPanelOut{{0, 1}, {1, 2}, {0, 0}, {0, -kPanelTop}};  // just below the surface

// A box of `w` x `h` whose left edge is `dx` from the middle of the parent, `y` from its top.
Placement Middle(float dx, float y, float w, float h) { return {{0.5f, 0}, {0.5f, 0}, {dx, y}, {dx + w, y + h}}; }
// A band `y` from the parent's top, `h` high, `inset` in from both sides.
Placement Across(float y, float h, float inset) { return {{0, 0}, {1, 0}, {inset, y}, {-inset, y + h}}; }

// A button of the panels: a picture that takes the click and, under it, what it does in words.
Button& PanelButton(Scene& scene, const std::string& name, Object* parent, Placement box, SpriteRef picture,
                    const std::string& caption) {
  Object& b = scene.CreateObject(name, parent);
  b.rect = box;
  b.AddComponent<Image>().sprite = std::move(picture);
  Button& button = b.AddComponent<Button>();
  if (!caption.empty()) {
    Text& label = Label(scene, "label", &b, caption, 34);
    label.color = kInk;
    label.GetObject().rect = {{0, 1}, {1, 1}, {-40, 6}, {40, 52}};
  }
  return button;
}

Text& Line(Scene& scene, const std::string& name, Object* parent, const std::string& text, float size,
           Placement box, Color color) {
  Text& t = Label(scene, name, parent, text, size);
  t.color = color;
  t.GetObject().rect = box;
  return t;
}

// The information panel: in, it fills the play surface; out, it waits just below it, transparent, so nothing of
// it shows in the margins a wide or tall window leaves.
UI::PanelInfo& BuildInfoPanel(Scene& scene, Object* canvas, const SpriteMaker& sprite) {
  Object& panel = scene.CreateObject("panelInfo", canvas);
  panel.rect = kPanelIn;
  panel.AddComponent<Image>().sprite = sprite("spInfoPanel", kPanelCard);
  auto& info = panel.AddComponent<UI::PanelInfo>();
  auto& slide = panel.AddComponent<Animator>();
  slide.AddState({"in", {kPanelIn, 1}, 0.3});
  slide.AddState({"out", {kPanelOut, 0}, 0.3});
  slide.EnterWhen("in", {{"SlideIn", true}, {"SlideOut", false}});
  slide.EnterWhen("out", {{"SlideIn", false}, {"SlideOut", true}});
  slide.SetFlag("SlideIn", false);
  slide.SetFlag("SlideOut", true);
  slide.Rest("out");
  info.animator = slide;

  Line(scene, "forGrownUps", &panel, "For grown-ups", 30, Across(36, 44, 40), kSoftInk);
  info.textTitle = Line(scene, "textTitle", &panel, "Version ", 54, Across(86, 72, 40), kInk);

  const Ref<UI::PanelInfo> target = info;
  Button& privacy = PanelButton(scene, "privacyBtn", &panel, Middle(-310, 220, 240, 240),
                                sprite("spPrivacyBtn", kButton), "Privacy");
  privacy.onClick.push_back([target] {
    if (auto* p = target.get()) p->ShowPrivacy();
  });
  Button& exit = PanelButton(scene, "exitInfoBtn", &panel, Middle(70, 220, 240, 240),
                             sprite("spExitInfoBtn", kButton), "Back to play");
  exit.onClick.push_back([target] {
    if (auto* p = target.get()) p->Exit();
  });
  return info;
}

// The privacy panel: the personal-ads switch, the analytics opt-out and the policy, each with what it does in
// plain words, and a close button. Hidden by its own scene-start step until opened.
PanelPrivacy& BuildPrivacyPanel(Scene& scene, Object* canvas, const SpriteMaker& sprite, const std::string& page) {
  Object& panel = scene.CreateObject("panelPrivacy", canvas);
  panel.rect = kPanelIn;
  panel.AddComponent<Image>().sprite = sprite("spPrivacyPanel", kPanelCard);
  auto& privacy = panel.AddComponent<PanelPrivacy>();
  auto& settings = panel.AddComponent<PanelPrivacySettings>();
  // On the desktop every grown-up sees the switch itself, wherever they are; the policy is a page of the assets.
  settings.privacyDisplay = PanelPrivacySettings::PrivacyDisplay::AlwaysShowFullPanel;
  settings.privacyWebLink = page;
  privacy.panelPrivacy = panel;
  privacy.panelPrivacySettings = settings;
  privacy.spPersonalAdsOn = sprite("spPersonalAdsOn", kButtonSel);
  privacy.spPersonalADSOff = sprite("spPersonalADSOff", kSwitchOff);

  Line(scene, "privacyTitle", &panel, "Privacy", 54, Across(24, 72, 160), kInk);
  const Ref<PanelPrivacy> target = privacy;
  const auto bind = [target](void (PanelPrivacy::*op)()) {
    return [target, op] {
      if (auto* p = target.get()) (p->*op)();
    };
  };

  // One row each: the control on the left, what it does on the right, its lines as wide as the surface allows.
  constexpr float kControlX = 40, kControlW = 260, kTextX = 340, kTextInset = 40;
  struct Row {
    float y;
    const char* name;  // of its two lines, told apart so every object has its own path
    const char* heading;
    const char* explanation;
  };
  const Row rows[3] = {
      {120, "personalAds", "Personalised ads",
       "On: ads may be picked to suit you. Off: everyone sees the same ads."},
      {290, "analytics", "Analytics opt-out",
       "Stops usage statistics in builds that keep any. This one keeps none."},
      {440, "policy", "Privacy policy", "Opens our policy: Tunelet collects nothing and needs no network."},
  };
  for (const Row& row : rows) {
    const std::string name = row.name;
    const auto text = [&](float y, float h) {
      return Placement{{0, 0}, {1, 0}, {kTextX, y}, {-kTextInset, y + h}};
    };
    // Room for three lines of explanation, which an upright screen needs.
    Line(scene, name + "Heading", &panel, row.heading, 40, text(row.y - 6, 52), kInk);
    Line(scene, name + "Explanation", &panel, row.explanation, 26, text(row.y + 48, 112), kSoftInk).wrap = true;
  }

  Object& toggle = Box(scene, "TargetADSToggle", &panel, kControlX, rows[0].y, kControlW, 130);
  Image& toggleImage = toggle.AddComponent<Image>();
  toggleImage.sprite = privacy.spPersonalAdsOn;  // Open shows the switch as it is
  toggle.AddComponent<Button>().onClick.push_back(bind(&PanelPrivacy::TogglePersonalADS));
  privacy.imgToggleADS = toggleImage;
  privacy.TargetADSToggle = toggle;

  Object& analytics = Box(scene, "VantorAnalytics", &panel, kControlX + 65, rows[1].y, 130, 130);
  analytics.AddComponent<Image>().sprite = sprite("spAnalyticsBtn", kButton);
  analytics.AddComponent<Button>().onClick.push_back(bind(&PanelPrivacy::ConfigureVantorAnalytics));
  privacy.VantorAnalytics = analytics;

  Object& policy = Box(scene, "privacyPolicyLink", &panel, kControlX + 65, rows[2].y, 130, 130);
  policy.AddComponent<Image>().sprite = sprite("spPolicyLinkBtn", kButton);
  auto& link = policy.AddComponent<PrivacyPolicyLink>();
  link.httpLink = page;
  policy.AddComponent<Button>().onClick.push_back([link = Ref<PrivacyPolicyLink>(link)] {
    if (auto* l = link.get()) l->FireLink();
  });

  Object& close = scene.CreateObject("closePrivacyBtn", &panel);
  close.rect = {{1, 0}, {1, 0}, {-130, 20}, {-30, 120}};
  close.AddComponent<Image>().sprite = sprite("spCloseButton", {0.95f, 0.4f, 0.4f, 1});
  close.AddComponent<Button>().onClick.push_back(bind(&PanelPrivacy::Close));
  return privacy;
}

}  // namespace

std::string PrivacyPageUrl(const std::filesystem::path& assetsRoot) {
  return Platform::FileUrl(assetsRoot / Platform::kPrivacyPage);
}

const char* BuildVersion() { return TUNELET_VERSION; }

// Lends the kit's stored booleans the host's settings for as long as the scene lives, and takes them back, so no
// later caller reaches a store that is gone.
class KitSettings : public Component {
 public:
  void OnCreate() override { Kit::Prefs::Prefshelper::UseStore(GetHost().settings()); }
  void OnDestroyed() override {
    if (Kit::Prefs::Prefshelper::store() == GetHost().settings()) Kit::Prefs::Prefshelper::UseStore(nullptr);
  }
};

namespace {

// What the builders below make, for the wiring step and the caller: every part the others refer to.
struct Parts {
  PlatformHelper* platformHelper = nullptr;
  Object* fxObject = nullptr;
  Audio::AudioEffects* fx = nullptr;
  AppController* app = nullptr;
  Audio::InstrumentNotes* bank = nullptr;
  Audio::PlayNotes* playNotes = nullptr;
  Object* notesContainer = nullptr;
  UI::TopPanel* topPanel = nullptr;
  UI::InstrumentsPanel* instrumentsPanel = nullptr;
  Object* songs = nullptr;
  UI::PanelSongs* panelSongs = nullptr;
  UI::PanelNotes* panelNotes = nullptr;
  UI::Celebration* celebration = nullptr;
  UI::PanelInfo* panelInfo = nullptr;
  PanelPrivacy* panelPrivacy = nullptr;
  Ref<ChildLock> childLock;
};

// Services and singletons first: their creation steps run before anything that may call them.
void BuildServices(Scene& scene, Parts& parts) {
  Object& adManager = scene.CreateObject("adManager");
  adManager.AddComponent<AdManager>();
  auto& platformHelper = scene.CreateObject("platformHelper").AddComponent<PlatformHelper>();
  platformHelper.platform = PlatformHelper::Platform::DESKTOP;
  platformHelper.desktopVersion = BuildVersion();
  parts.platformHelper = &platformHelper;
  Object& noticard = scene.CreateObject("noticard");
  noticard.AddComponent<Kit::Noticard::Noticard>().platformStyle = Kit::Noticard::Noticard::PlatformStyle::Android;
  noticard.AddComponent<KitSettings>();
  scene.CreateObject("songsData").AddComponent<Data::SongsData>();
}

// Sound effects and the shell.
void BuildEffectsAndShell(Scene& scene, ResourceStore& store, Parts& parts) {
  Object& fxObject = scene.CreateObject("audioEffects");
  fxObject.AddComponent<AudioSource>();
  auto& fx = fxObject.AddComponent<Audio::AudioEffects>();
  fx.ac_click = store.LoadAudioClip("Audio/Effects/click");
  fx.ac_switchmode = store.LoadAudioClip("Audio/Effects/switchmode");
  fx.ac_jingle = store.LoadOptionalAudioClip("Audio/Effects/jingle");
  parts.fxObject = &fxObject;
  parts.fx = &fx;
  parts.app = &scene.CreateObject("appController").AddComponent<AppController>();
}

// The voice spawner and the sample bank share one object; voices go under their own container.
void BuildVoices(Scene& scene, ResourceStore& store, Parts& parts) {
  Object& playNotesObject = scene.CreateObject("playNotes");
  parts.bank = &playNotesObject.AddComponent<Audio::InstrumentNotes>();
  auto& playNotes = playNotesObject.AddComponent<Audio::PlayNotes>();
  Object& notesContainer = scene.CreateObject("notesContainer");
  playNotes.notesContainer = notesContainer;
  playNotes.musicNotePrefab = store.LoadTemplate(kVoiceTemplatePath);
  parts.playNotes = &playNotes;
  parts.notesContainer = &notesContainer;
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
    // The name sits in the card's plain strip along the bottom, under the picture.
    Text& name = Label(scene, "label", &b, row.label, 22);
    name.color = kLabelInk;
    name.GetObject().rect = {{0, 0.72f}, {1, 1}, {6, 0}, {-6, -3}};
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
    // A computer key is let go through the release itself: a pointer's up is ignored while a finger is on the
    // screen, and a key pressed before the finger came would then stay down.
    computerKeys.Bind(std::string(1, fields.computerKey), bind(fields.onDown), bind(fields.release));
    panelNotes.*fields.object = key;
  }
  parts.panelNotes = &panelNotes;
  parts.celebration = &BuildCelebration(keyboard);
}

// The grown-ups' panels, over the play surface and below any dialog, and the child lock over them.
void BuildGrownUpsCorner(Scene& scene, const SpriteMaker& sprite, ScreenLayout& screen, Parts& parts) {
  Object& panelsCanvas = scene.CreateObject("panelsCanvas");
  panelsCanvas.AddComponent<Canvas>().SetSortOrder(kPanelsSortOrder);
  parts.panelInfo = &BuildInfoPanel(scene, &panelsCanvas, sprite);
  // The lock's switch is the information panel's last row.
  ChildLockSwitch& lockSwitch =
      BuildChildLockSwitch(scene, &parts.panelInfo->GetObject(), Middle(-380, 540, 760, 90), 90);
  parts.panelPrivacy = &BuildPrivacyPanel(scene, &panelsCanvas, sprite, PrivacyPageUrl(sprite.store().root()));
  parts.childLock = BuildChildLock(scene, *parts.app, lockSwitch);
  if (ChildLock* lock = parts.childLock.get()) screen.cornerBadge = lock->badge;
}

// The references between the parts, each set here once the parts it joins are built.
void Wire(const Parts& p) {
  UI::TopPanel& topPanel = *p.topPanel;
  UI::PanelNotes& panelNotes = *p.panelNotes;
  UI::PanelSongs& panelSongs = *p.panelSongs;
  UI::InstrumentsPanel& instrumentsPanel = *p.instrumentsPanel;
  topPanel.panelInfo = p.panelInfo->GetObject();
  p.panelInfo->panelPrivacy = *p.panelPrivacy;
  p.panelInfo->audioEffects = *p.fx;
  p.app->audioEffects = *p.fx;
  p.app->panelSongs = *p.songs;
  p.app->instrumentPanel = instrumentsPanel;
  panelNotes.instrumentNotes = *p.bank;
  panelNotes.instrumentsPanel = instrumentsPanel;
  panelNotes.panelSongs = panelSongs;
  panelNotes.audioEffects = *p.fxObject;
  panelNotes.playNotes = *p.playNotes;
  p.playNotes->pnaelSongs = *p.songs;
  panelSongs.topPanel = topPanel;
  panelSongs.panelNotes = panelNotes;
  panelSongs.audioEffects = *p.fx;
  panelSongs.celebration = *p.celebration;
  topPanel.panelSongs = *p.songs;
  topPanel.instrumentsPanel = instrumentsPanel;
  topPanel.playNotes = *p.playNotes;
  topPanel.panelNotes = panelNotes;
  topPanel.audioEffects = *p.fx;
  instrumentsPanel.instrumentNotes = *p.bank;
  instrumentsPanel.topPanel = topPanel;
  instrumentsPanel.audioEffects = *p.fx;
}

SceneRefs Found(const Parts& p) {
  SceneRefs refs;
  refs.appController = *p.app;
  refs.audioEffects = *p.fx;
  refs.instrumentNotes = *p.bank;
  refs.playNotes = *p.playNotes;
  refs.panelNotes = *p.panelNotes;
  refs.topPanel = *p.topPanel;
  refs.instrumentsPanel = *p.instrumentsPanel;
  refs.panelSongs = *p.panelSongs;
  refs.notesContainer = *p.notesContainer;
  refs.panelInfo = *p.panelInfo;
  refs.panelPrivacy = *p.panelPrivacy;
  refs.panelPrivacySettings = p.panelPrivacy->panelPrivacySettings;
  refs.platformHelper = *p.platformHelper;
  refs.childLock = p.childLock;
  return refs;
}

}  // namespace

SceneRefs BuildScene(Host& host) {
  ResourceStore& store = host.resources();
  const SpriteMaker sprite(store);

  auto voiceTemplate = std::make_shared<Template>("MusicNote", [](Object& voice) {
    AudioSource& source = voice.AddComponent<AudioSource>();
    source.loop = false;
    voice.AddComponent<Audio::MusicNote>().audioSource = &source;
  });
  store.RegisterTemplate(kVoiceTemplatePath, voiceTemplate);
  Kit::Noticard::RegisterTemplates(store);
  // The backdrop and the cards are opaque and nothing but gradients and soft shapes: drawing may rasterise them
  // below full size on a dense screen. The keys' bodies have see-through edges and stay whole, as does all crisp
  // art (symbols, letters, faces, instruments, tunes, ads).
  store.pictureRoles() = {"sprites/spBackdrop",
                          {"sprites/spTopPanel", "sprites/spInfoPanel", "sprites/spPrivacyPanel"}};

  Parts parts;
  host.scene().Load([&](Scene& scene) {
    // In this order: the objects' creation steps, and the drawing within a layer, follow it.
    BuildServices(scene, parts);
    Object& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>().SetSortOrder(0);
    BuildEffectsAndShell(scene, store, parts);
    BuildVoices(scene, store, parts);
    // Where everything goes is the screen layout's to say (screen_layout.hpp): the boxes here are placeholders.
    auto& screen = scene.CreateObject("screenLayout").AddComponent<ScreenLayout>();
    BuildModeBar(scene, &canvas, sprite, screen, parts);
    BuildInstruments(scene, &canvas, sprite, screen, parts);
    BuildSongs(scene, &canvas, sprite, screen, parts);
    BuildKeyboard(scene, &canvas, sprite, screen, parts);
    BuildGrownUpsCorner(scene, sprite, screen, parts);
    Wire(parts);
  });
  InstallGrownUpGate(host);
  // The screen's parts stand where the surface's shape puts them before the first frame draws.
  for (Object* root : host.scene().Roots())
    if (auto* layout = root->GetComponent<ScreenLayout>()) layout->Apply();
  return Found(parts);
}

}  // namespace Quillmark::Tunelet
