// The real scene on the headless host, stepped frame by frame: the stage every component story plays on.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ads/ad_manager.hpp"
#include "audio/audio_effects.hpp"
#include "audio/instrument_notes.hpp"
#include "audio/play_notes.hpp"
#include "data/songs_data.hpp"
#include "kit/noticard/noticard.hpp"
#include "kit/noticard/noticard_view.hpp"
#include "platform/headless/headless_host.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_info.hpp"
#include "ui/panel_notes.hpp"
#include "ui/panel_privacy.hpp"
#include "ui/panel_songs.hpp"
#include "ui/top_panel.hpp"

namespace Quillmark::Tunelet::Testing {

// 64 frames a second: frame times are exact in binary, so fade arithmetic can be checked to the frame.
inline constexpr double kFrame = 1.0 / 64;

// The eight keys as a child and a script see them, C to C2: written out here so the tests do not read the key
// table they check.
struct KeyCase {
  const char* object;
  const char* note;
  const char* stem;  // of the sprite names
  char computerKey;
  const char* sampleSuffix;
};
inline constexpr KeyCase kKeyCases[8] = {{"noteC1", "C", "C1", 'a', "c"}, {"noteD", "D", "D", 's', "d"},
                                         {"noteE", "E", "E", 'd', "e"},   {"noteF", "F", "F", 'f', "f"},
                                         {"noteG", "G", "G", 'g', "g"},   {"noteA", "A", "A", 'h', "a"},
                                         {"noteB", "B", "B", 'j', "b"},   {"noteC2", "C2", "C2", 'k', "c2"}};

class TuneletTest : public ::testing::Test {
 protected:
  TuneletTest() : headless_(TUNELET_TEST_ASSETS, 7, kFrame) {
    // Class-level state outlives scenes; each story starts from the app's own defaults.
    Data::SongsData::CurrentSong = nullptr;
    AdManager::showAds = true;
    AdManager::bannerHeldBack = false;
    PanelPrivacy::OnPanelOpened = nullptr;
    PanelPrivacy::OnPanelClosed = nullptr;
    refs = BuildScene(host());
    Step();  // frame 0: scene-start steps
  }

  Platform::Host& host() { return headless_.host(); }
  Platform::HeadlessHost& headless() { return headless_; }
  Platform::Scene& scene() { return host().scene(); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) headless_.StepFrame();
  }
  // Runs frames until `seconds` of frame time have passed from now.
  void StepSeconds(double seconds) {
    const double until = host().clock().time + seconds;
    while (host().clock().time < until - 1e-9) Step();
  }

  Platform::Object& Obj(const std::string& name) {
    Platform::Object* o = scene().Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  Platform::Vec2 At(const std::string& name) { return Obj(name).WorldRect().Centre(); }

  void Queue(Platform::InputEvent::Kind kind, Platform::Vec2 at, int id = 0) {
    Platform::InputEvent e;
    e.kind = kind;
    e.position = at;
    e.touchId = id;
    host().QueueEvent(e);
  }
  // Device input, delivered by the next frame (as a real device's would be).
  void MouseMove(const std::string& name) { Queue(Platform::InputEvent::Kind::MouseMove, At(name)); }
  void MouseDown(const std::string& name) { Queue(Platform::InputEvent::Kind::MouseDown, At(name)); }
  void MouseUp(const std::string& name) { Queue(Platform::InputEvent::Kind::MouseUp, At(name)); }
  void Touch(int id, const std::string& name) {
    const bool down = host().input().TouchOnScreen(id) || touchesQueued_.count(id);
    Queue(down ? Platform::InputEvent::Kind::TouchMove : Platform::InputEvent::Kind::TouchBegin, At(name), id);
    touchesQueued_.insert(id);
  }
  void Lift(int id) {
    Queue(Platform::InputEvent::Kind::TouchEnd, {}, id);
    touchesQueued_.erase(id);
  }
  void Click(const std::string& name) {
    MouseDown(name);
    Step();
    MouseUp(name);
    Step();
  }
  void Key(const std::string& key) {
    Platform::InputEvent e;
    e.kind = Platform::InputEvent::Kind::KeyDown;
    e.key = key;
    host().QueueEvent(e);
  }
  // The full-screen ad takes every pointer and key while it is up: the back key sends it away.
  void CloseAd() {
    ASSERT_TRUE(headless_.ads().interstitialShown) << "no full-screen ad to close";
    Key("back");
    Step();
    ASSERT_FALSE(headless_.ads().interstitialShown);
  }

  std::string SpriteOf(const std::string& name) {
    auto* image = Obj(name).GetComponent<Platform::Image>();
    return image && image->sprite ? image->sprite->name : "";
  }
  std::string Status() { return refs.topPanel->statusText->text; }

  std::vector<Audio::MusicNote*> Voices(const std::string& note = "") {
    std::vector<Audio::MusicNote*> out;
    Platform::Object* c = refs.notesContainer.get();
    for (size_t i = 0; c && i < c->ChildCount(); ++i)
      if (Platform::Object* v = c->Child(i); v && (note.empty() || v->name() == note))
        if (auto* m = v->GetComponent<Audio::MusicNote>()) out.push_back(m);
    return out;
  }
  static float Volume(Audio::MusicNote* v) { return v->audioSource->volume(); }

  // The calls of one service, as "call(arg,arg)" texts in order.
  std::vector<std::string> Calls(const std::string& service) {
    std::vector<std::string> out;
    for (const auto& r : headless_.calls().records()) {
      if (r.service != service) continue;
      std::string text = r.call + "(";
      for (size_t i = 0; i < r.args.size(); ++i) text += (i ? "," : "") + r.args[i];
      out.push_back(text + ")");
    }
    return out;
  }

  // The advertising requests of the ads service: its calls without the consent the privacy panel passes on.
  std::vector<std::string> AdRequests() {
    std::vector<std::string> out;
    for (std::string& call : Calls("ads"))
      if (call != "GrantConsent()" && call != "RevokeConsent()") out.push_back(std::move(call));
    return out;
  }
  // The consent the privacy panel passed to the ads service, in order: true granted, false revoked.
  std::vector<bool> Consents() {
    std::vector<bool> out;
    for (const std::string& call : Calls("ads"))
      if (call == "GrantConsent()" || call == "RevokeConsent()") out.push_back(call == "GrantConsent()");
    return out;
  }

  // The dialogs up now, oldest first: what the kit's host shows, each answered by its buttons or the back key.
  std::vector<Kit::Noticard::NoticardView*> Dialogs() {
    std::vector<Kit::Noticard::NoticardView*> out;
    const Platform::Object* hostObject =
        Kit::Noticard::Noticard::Instance() ? &Kit::Noticard::Noticard::Instance()->GetObject() : nullptr;
    for (size_t i = 0; hostObject && i < hostObject->ChildCount(); ++i)
      if (Platform::Object* o = hostObject->Child(i); o && !o->pendingDestroy())
        if (auto* view = o->GetComponent<Kit::Noticard::NoticardView>(); view && !view->answered())
          out.push_back(view);
    return out;
  }
  // The button of `dialog` that shows `label`, or nullptr.
  static Platform::Object* DialogButton(Kit::Noticard::NoticardView* dialog, const std::string& label) {
    for (const Platform::ObjectRef& ref : {dialog->button1, dialog->button2, dialog->button3}) {
      Platform::Object* b = ref.get();
      if (!b || !b->shown()) continue;
      const auto* text = b->GetComponentInSubtree<Platform::Text>();
      if (text && text->text == label) return b;
    }
    return nullptr;
  }
  // The right answer to the grown-up's sum `dialog` asks, worked out from its title as a grown-up would ("what is
  // A + B?"); "" for a dialog that asks none.
  static std::string RightAnswer(const Kit::Noticard::NoticardView* dialog) {
    int a = 0, b = 0;
    if (!dialog || !dialog->textTitle ||
        std::sscanf(dialog->textTitle->text.c_str(), "Ask a grown-up: what is %d + %d?", &a, &b) != 2)
      return "";
    return std::to_string(a + b);
  }
  // Answers the grown-up's sum rightly, on the one dialog that comes up for it.
  void AnswerTheSum() {
    Step();
    const auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u) << "one dialog asks the sum";
    ClickAt(*DialogButton(dialogs.front(), RightAnswer(dialogs.front())));
    Step();
  }
  // A mouse click on an object found by reference rather than by name (a dialog's buttons share their names).
  void ClickAt(const Platform::Object& target) {
    const Platform::Vec2 at = target.WorldRect().Centre();
    Queue(Platform::InputEvent::Kind::MouseDown, at);
    Step();
    Queue(Platform::InputEvent::Kind::MouseUp, at);
    Step();
  }

  SceneRefs refs;

 private:
  Platform::HeadlessHost headless_;
  std::set<int> touchesQueued_;
};

}  // namespace Quillmark::Tunelet::Testing
