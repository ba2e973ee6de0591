/*
 * Builds the steps the scripted player calls frame after frame until each returns true. Steps that
 * press or release push a mouse event at an object's place in the window and finish at once; the
 * waiting ones hold the script back until the scene, the mixer or the ads have got there.
 * StateSteps strings them into a resting state, and Settle watches the window's frame count from
 * outside the script.
 */
#include "window_bench_player.hpp"

#include <thread>
#include <utility>

#include "data/songs_data.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_songs.hpp"

namespace tunelet_window_bench {

bool BannerShown(Player& p) {
  const auto* ads = static_cast<const Platform::HouseAdService*>(p.GetHost().ads());
  // With no ad service to ask, 6 s on the host's clock will do, a second past the start-up
  // banner's 5 s delay.
  return ads ? ads->bannerShown() : p.GetHost().clock().time > 6;
}
bool CloseInterstitial(Player& p) {
  if (auto* ads = static_cast<Platform::HouseAdService*>(p.GetHost().ads()); ads && ads->interstitialShown())
    ads->CloseInterstitial();
  return true;
}
bool Silent(Player& p) {
  const Platform::Object* voices = p.GetScene().Find("notesContainer");
  // A missing container counts as not silent, so the script keeps waiting.
  return p.GetHost().mixer().PlayingCount() == 0 && voices && voices->ChildCount() == 0;
}
Player::Step Wait(double seconds) {
  return [seconds](Player& p) { return p.SinceStepStarted() >= seconds; };
}
Player::Step Down(std::string name) {
  return [name](Player& p) {
    p.PushAt(SDL_MOUSEBUTTONDOWN, name);
    return true;
  };
}
Player::Step Up(std::string name) {
  return [name](Player& p) {
    p.PushAt(SDL_MOUSEBUTTONUP, name);
    return true;
  };
}
// At most one step finishes a frame, so the release comes at least a frame after the press.
void Click(Steps& s, const std::string& name) { s.insert(s.end(), {Down(name), Up(name)}); }

Player::Step Chosen(Tunelet::UI::InstrumentsPanel::InstrumentSelected instrument) {
  return [instrument](Player& p) {
    const Platform::Object* panel = p.GetScene().Find("instrumentsPanel");
    const auto* instruments = panel ? panel->GetComponent<Tunelet::UI::InstrumentsPanel>() : nullptr;
    // A missed tap only leaves the count short; the script goes on.
    if (instruments && instruments->instrumentSelected == instrument) ++p.shared->instrumentsTapped;
    return true;
  };
}

bool PlayTheTune(Player& p) {
  // Keeps the pressed key's name for the next call, which releases it before looking at the tune.
  static std::string held;
  if (!held.empty()) {
    p.PushAt(SDL_MOUSEBUTTONUP, std::exchange(held, {}));
    return false;
  }
  const Platform::Object* panel = p.GetScene().Find("panelSongs");
  const auto* songs = panel ? panel->GetComponent<Tunelet::UI::PanelSongs>() : nullptr;
  const auto* song = Tunelet::Data::SongsData::CurrentSong;
  if (!songs || !song || songs->songPlayStatus != Tunelet::UI::PanelSongs::SongPlayStatus::playing) return false;
  if (songs->stepthru) return songs->SongPlayptr >= static_cast<int32_t>(song->size());
  // SongPlayptr counts from 1: at 1 the key is that of element 0.
  const auto* key = Tunelet::UI::PanelNotes::KeyFor((*song)[static_cast<size_t>(songs->SongPlayptr - 1)]);
  if (!key) return true;
  held = "note" + std::string(key->stem);
  p.PushAt(SDL_MOUSEBUTTONDOWN, held);
  return false;
}

Steps StateSteps(char state) {
  Steps s{BannerShown};
  if (state == 'b' || state == 'c') {
    Click(s, "songplayBtn");
    Click(s, "ButtonHappyBirthday");
  }
  if (state == 'b') s.push_back(PlayTheTune);
  if (state == 'd') s.insert(s.end(), {Down("noteC1"), Wait(0.2), Up("noteC1"), Wait(3)});
  s.push_back(Silent);
  return s;
}

void Settle(const Platform::Sdl::Window& window) {
  const auto giveUp = Clock::now() + 30s;
  int64_t frames = window.framesRun();
  auto changed = Clock::now();
  // Each new frame restarts the wait: one seen at 1.4 s puts the return at about 2.9 s.
  while (Clock::now() - changed < 1500ms && Clock::now() < giveUp) {
    std::this_thread::sleep_for(20ms);
    if (const int64_t now = window.framesRun(); now != frames) {
      frames = now;
      changed = Clock::now();
    }
  }
}

}  // namespace tunelet_window_bench
