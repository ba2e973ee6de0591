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
#include "platform/audio_source.hpp"
#include "platform/links.hpp"
#include "platform/locale_privacy.hpp"
#include "platform/ui.hpp"
#include "scene/builders.hpp"
#include "scene/look.hpp"
#include "scene/screen_layout.hpp"
#include "ui/celebration.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_info.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_privacy.hpp"
#include "ui/panel_songs.hpp"
#include "ui/top_panel.hpp"

#ifndef TUNELET_VERSION
#define TUNELET_VERSION "unknown"
#endif

namespace Quillmark::Tunelet {

using namespace Platform;
using namespace Look;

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

using namespace Builders;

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
  fx.Load(store);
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
