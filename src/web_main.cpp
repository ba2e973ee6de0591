// The tunelet page's program: the one scene on the web backend, turned by the browser's animation frames, with
// the hooks the page calls: a turn at once after an input, the worklet's blocks, the start of sound, the sample
// banks as they come (the page fetches them after the first frame, so that frame waits for none of them), the
// automation dump (the same JSON the headless program writes), and the frame bench's entries (bench/web).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_effects.hpp"
#include "audio/instrument_notes.hpp"
#include "automation/dump.hpp"
#include "platform/frame_driver.hpp"
#include "platform/web/web_window.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/instruments_panel.hpp"

namespace {

using namespace Quillmark;

struct Page {
  std::unique_ptr<Platform::Web::WebWindow> window;
  std::unique_ptr<Platform::Host> host;
  std::unique_ptr<Platform::FrameDriver> driver;
  Tunelet::SceneRefs refs;
  std::string dump;
  // The banks whose clips have not come yet; until all have, the store takes a missing clip as one on its way.
  std::set<std::string> pendingBanks;
  std::string nextBank;  // what tunelet_web_pending_banks last answered
  // The frame bench: its voices, and whether it turns the driver itself (the animation frames then do not).
  std::vector<Platform::Mixer::VoiceId> benchVoices;
  bool benchTurns = false;
};

constexpr const char* kInstrumentsFolder = Tunelet::Audio::InstrumentNotes::kFolder;

Page* page = nullptr;

// clang-format off: the JavaScript inside goes to the compiler as it is written
EM_JS(int, PageWantsAds, (), { return Module.tuneletFlags && Module.tuneletFlags.noads ? 0 : 1; });
// clang-format on
// clang-format off
EM_JS(void, PageReady, (), {
  if (Module.onTuneletReady) Module.onTuneletReady();
});
// clang-format on

void Turn() {
  if (page->driver) page->driver->Turn();
}

EM_BOOL OnAnimationFrame(double, void*) {
  if (!page->benchTurns) Turn();
  return EM_TRUE;
}

}  // namespace

extern "C" {

// The page calls this right after an input event, so the press is heard without waiting for the next frame.
EMSCRIPTEN_KEEPALIVE void tunelet_web_turn() {
  if (page) Turn();
}

// The script processor's block, where the browser has no audio worklet.
EMSCRIPTEN_KEEPALIVE const float* tunelet_web_render(int frames) {
  static float silence[2 * Platform::Web::WebWindow::kMaxRenderFrames] = {};
  return page ? page->window->Render(frames) : silence;
}

// The page's sound has started: 1 in the audio worklet, 0 in the script processor.
EMSCRIPTEN_KEEPALIVE void tunelet_web_sound_started(int worklet) {
  if (page) page->window->SoundStarted(worklet != 0);
}

// What the worklet finished: `pairs` of slot and generation at `finished` (the page's copy in this memory), and
// the latest retired steal (negative: none new).
EMSCRIPTEN_KEEPALIVE void tunelet_web_sound_rendered(const uint32_t* finished, int pairs, double retired) {
  if (page) page->window->SoundRendered(finished, pairs, retired);
}

// The banks still to come, comma-separated, in the order the page should fetch them: the chosen instrument's
// first, so a child hears the instrument on the screen first, then the others in the table's order; "" once
// every bank has come. The page skips one that failed until its pause is over.
EMSCRIPTEN_KEEPALIVE const char* tunelet_web_pending_banks() {
  if (!page) return "";
  page->nextBank.clear();
  auto add = [](std::string_view bank) {
    if (!page->nextBank.empty()) page->nextBank += ',';
    page->nextBank += bank;
  };
  std::string_view current;
  if (auto* notes = page->refs.instrumentNotes.get()) current = notes->CurrentPrefix();
  if (page->pendingBanks.contains(std::string(current))) add(current);
  for (const auto& bank : Tunelet::Audio::InstrumentNotes::kBanks)
    if (bank.prefix != current && page->pendingBanks.contains(std::string(bank.prefix))) add(bank.prefix);
  return page->nextBank.c_str();
}

// The page could not get `bank` (missing, or refused as damaged): its button shows it is not ready yet; the page
// tries again later.
EMSCRIPTEN_KEEPALIVE void tunelet_web_bank_missing(const char* bank) {
  if (!page || !bank) return;
  if (auto* panel = page->refs.instrumentsPanel.get()) panel->ShowReady(bank, false);
}

// The page has written the clips of `bank` under the assets: a bank chosen before they came is filled now, and
// from then on a tap on it sounds. Returns how many banks are still to come.
EMSCRIPTEN_KEEPALIVE int tunelet_web_bank_arrived(const char* bank) {
  if (!page || !bank) return 0;
  page->pendingBanks.erase(bank);
  if (page->pendingBanks.empty()) page->host->resources().ArrivedAll(kInstrumentsFolder);
  if (auto* panel = page->refs.instrumentsPanel.get()) panel->ShowReady(bank, true);
  if (auto* notes = page->refs.instrumentNotes.get())
    if (notes->CurrentPrefix() == bank) notes->Reload();
  return static_cast<int>(page->pendingBanks.size());
}

// The page has written the interface sounds the first frame does without (all but the click) under the assets.
EMSCRIPTEN_KEEPALIVE void tunelet_web_effects_arrived() {
  if (!page) return;
  page->host->resources().ArrivedAll(Tunelet::Audio::AudioEffects::kFolder);
  if (auto* fx = page->refs.audioEffects.get()) fx->Load(page->host->resources());
}

// How many voices sound now: the page takes a new build over only while none does.
EMSCRIPTEN_KEEPALIVE int tunelet_web_sounding() {
  return page && page->host ? page->host->mixer().PlayingCount() : 0;
}

// The frame bench: `count` voices looping the chosen bank's clips, as many fingers on every key would; returns
// how many sound (none while the bank has not come).
EMSCRIPTEN_KEEPALIVE int tunelet_web_bench_voices(int count) {
  if (!page || !page->host) return 0;
  auto* notes = page->refs.instrumentNotes.get();
  if (!notes) return 0;
  std::vector<std::shared_ptr<const Platform::AudioClip>> clips;
  for (const auto& clip : notes->musicnote)
    if (clip) clips.push_back(clip);
  for (int i = 0; i < count && !clips.empty(); ++i)
    if (auto id = page->host->mixer().Play(clips[static_cast<size_t>(i) % clips.size()], 0.05f, true))
      page->benchVoices.push_back(id);
  return page->host->mixer().PlayingCount();
}

// One whole frame as the page runs it with the bench's voices: a driver turn running a frame (input, frame steps,
// the commands handed to the worklet, and a full redraw, forced so a frame with nothing new still draws); the mix
// itself is the worklet's, on the audio thread, and `frames` is mixed here only where the page fell back to the
// script processor. Milliseconds on the page's clock, or -1 when the turn ran no frame (the caller waits past the
// frame interval between calls). From the first call the animation frames stop turning.
EMSCRIPTEN_KEEPALIVE double tunelet_web_bench_frame(int frames) {
  if (!page || !page->driver) return -1;
  page->benchTurns = true;
  const int64_t before = page->driver->framesRun();
  const double start = emscripten_get_now();
  page->window->ForceRedraw();
  page->driver->Turn();
  page->window->Render(frames);
  const double took = emscripten_get_now() - start;
  return page->driver->framesRun() > before ? took : -1;
}

// The bench is over: its voices stop and the animation frames turn the driver again.
EMSCRIPTEN_KEEPALIVE void tunelet_web_bench_end() {
  if (!page || !page->host) return;
  for (auto id : page->benchVoices) page->host->mixer().Stop(id);
  page->benchVoices.clear();
  page->benchTurns = false;
}

EMSCRIPTEN_KEEPALIVE const char* tunelet_web_dump() {
  if (!page) return "null";
  std::ostringstream out;
  Tunelet::Automation::DumpSources sources{*page->host, page->window->calls(), page->window->storedSettings(),
                                           page->window->consent()};
  Tunelet::Automation::WriteDump(out, sources, page->refs, page->window->Frame(), page->window->Ads());
  page->dump = out.str();
  return page->dump.c_str();
}

}  // extern "C"

int main() {
  Platform::Web::WebOptions options;
  options.ads = PageWantsAds() != 0;
  page = new Page;  // lives as long as the page
  page->window = std::make_unique<Platform::Web::WebWindow>(options, "/assets");
  if (!page->window->ok()) return 2;
  page->host = std::make_unique<Platform::Host>(page->window->services(), "/assets",
                                                static_cast<uint64_t>(emscripten_get_now() * 1000));
  // The instruments' clips and the interface sounds but the click come after the first frame (page.js fetches
  // them, the chosen bank first).
  page->host->resources().ExpectLater(kInstrumentsFolder);
  page->host->resources().ExpectLater(Tunelet::Audio::AudioEffects::kFolder);
  for (const auto& bank : Tunelet::Audio::InstrumentNotes::kBanks) page->pendingBanks.emplace(bank.prefix);
  page->refs = Tunelet::BuildScene(*page->host);
  // The page owns the host and the driver; the canvas is attached to them, and the animation frames turn it.
  page->window->Attach(*page->host);
  page->driver =
      std::make_unique<Platform::FrameDriver>(*page->host, *page->window, Platform::Web::WebWindow::Pace());
  Turn();  // the first frame, drawn before the page hears of it
  PageReady();
  emscripten_request_animation_frame_loop(&OnAnimationFrame, nullptr);
  return 0;
}
