/*
 * Turns the running app's state into one JSON object. WriteDump passes a single writer through the
 * section functions in a fixed order, and each adds its keys straight to the root object. The
 * sections only read: panels and the notes' container come through the scene references, the rest
 * from the host's scene and clock, the screen frame and the dump's sources. A part that is gone
 * mostly shows as null, so its key stays in place for whoever reads the dump.
 */
#include "automation/dump.hpp"

#include <map>
#include <optional>
#include <string>

#include "audio/play_notes.hpp"
#include "automation/fields.hpp"
#include "automation/json.hpp"
#include "data/songs_data.hpp"
#include "kit/noticard/noticard_view.hpp"
#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/flourish.hpp"
#include "platform/text_layout.hpp"
#include "platform/ui.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_songs.hpp"
#include "ui/top_panel.hpp"

namespace Quillmark::Tunelet::Automation {

namespace {

using Platform::Object;

// Top level, the song record and each list break lines; each object, voice and call stays on one line.
constexpr int kBreakDepth = 2;

// `present` is separate from `value` because callers pass 0 for a missing panel, and 0 alone would
// print the first name. A value outside the names gives null instead of reading past the list.
void EnumOrNull(JsonWriter& w, const std::vector<std::string>& names, bool present, int value) {
  if (!present || value < 0 || value >= static_cast<int>(names.size()))
    w.Null();
  else
    w.String(names[value]);
}

// A label that exists but is blank prints as "", which keeps it apart from a missing label,
// printed as null.
void TextOrNull(JsonWriter& w, const Platform::Text* text) {
  if (text)
    w.String(text->text);
  else
    w.Null();
}

// A dialog button's label: the first text among its children, as the dialog host fills it.
const Platform::Text* ButtonLabel(const Object& button) {
  // Children are tried in order, each with its whole subtree, and the first text found wins. A
  // text on the button object itself is not looked at.
  for (size_t i = 0; i < button.ChildCount(); ++i)
    if (const Object* child = button.Child(i))
      if (const auto* label = child->GetComponentInSubtree<Platform::Text>()) return label;
  return nullptr;
}

// Writes three button entries whatever the dialog uses: an unused or missing button has "shown"
// false, so the position in the array tells which button it is.
void WriteDialog(JsonWriter& w, const Object& o, const Kit::Noticard::NoticardView& view) {
  w.BeginObject();
  w.Key("path").String(ObjectPath(o));
  w.Key("title");
  TextOrNull(w, view.textTitle.get());
  w.Key("message");
  TextOrNull(w, view.textMessage.get());
  w.Key("buttons").BeginArray();
  const std::pair<const char*, const Platform::ObjectRef*> buttons[] = {
      {"button1", &view.button1}, {"button2", &view.button2}, {"button3", &view.button3}};
  for (const auto& [name, ref] : buttons) {
    const Object* button = ref->get();
    w.BeginObject();
    w.Key("name").String(name);
    w.Key("shown").Bool(button && button->ShownInHierarchy());
    w.Key("text");
    TextOrNull(w, button ? ButtonLabel(*button) : nullptr);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

// Prefers the source the voice's MusicNote plays and fades, which need not sit on the voice object
// itself. Only without that does it take a source component found on the object.
Platform::AudioSource* VoiceSource(const Object& voice) {
  if (auto* note = voice.GetComponent<Audio::MusicNote>())
    if (auto* source = note->audioSource.get()) return source;
  return voice.GetComponent<Platform::AudioSource>();
}

void WriteRect(JsonWriter& w, const Platform::Rect& r) {
  w.BeginArray().Number(r.x).Number(r.y).Number(r.w).Number(r.h).EndArray();
}

// The status line, the mode bar's mode, the instrument and the song's state.
void WriteAppState(JsonWriter& w, const SceneRefs& refs) {
  // The three panels are looked up separately, so one that is gone turns only its own keys to
  // null.
  const UI::TopPanel* top = refs.topPanel.get();
  const Platform::Text* status = top ? top->statusText.get() : nullptr;
  w.Key("status");
  if (status)
    w.String(status->text);
  else
    w.Null();
  w.Key("gameMode");
  EnumOrNull(w, GameModeNames(), top != nullptr, top ? static_cast<int>(top->gameMode) : 0);
  const UI::InstrumentsPanel* instruments = refs.instrumentsPanel.get();
  w.Key("instrumentSelected");
  EnumOrNull(w, InstrumentNames(), instruments != nullptr,
             instruments ? static_cast<int>(instruments->instrumentSelected) : 0);

  const UI::PanelSongs* songs = refs.panelSongs.get();
  // The object is written even without the songs panel; its keys then hold null, except "current",
  // which does not come from the panel.
  w.Key("song").BeginObject();
  w.Key("status");
  EnumOrNull(w, SongPlayStatusNames(), songs != nullptr, songs ? static_cast<int>(songs->songPlayStatus) : 0);
  w.Key("ptr");
  if (songs)
    w.Int(songs->SongPlayptr);
  else
    w.Null();
  w.Key("stepthru");
  if (songs)
    w.Bool(songs->stepthru);
  else
    w.Null();
  w.Key("current").StringOrNull(Data::SongsData::CurrentSongName());
  w.EndObject();
}

// The screen's parts in window pixels, as the frame and the ads say.
void WriteScreen(JsonWriter& w, Platform::Host& host, const Platform::ScreenFrame& frame,
                 const Platform::AdsView& ads) {
  w.Key("screen").BeginObject();
  w.Key("size").BeginArray().Number(frame.window.x).Number(frame.window.y).EndArray();
  w.Key("surface").BeginArray().Number(frame.layout.surface.x).Number(frame.layout.surface.y).EndArray();
  w.Key("play");
  // The surface rect is in layout units and needs the frame's transform; the strip, interstitial
  // and close button are written as the frame gives them.
  WriteRect(w, frame.layout.ToWindow(host.scene().SurfaceRect()));
  w.Key("bannerStrip");
  if (ads.on)
    WriteRect(w, frame.bannerStrip);
  else
    w.Null();
  w.Key("banner").Bool(ads.on && ads.banner);
  w.Key("interstitial");
  // Both flags count: with ads off, an interstitial flag left on still gives null.
  if (ads.on && ads.interstitial) {
    w.BeginObject();
    w.Key("rect");
    WriteRect(w, frame.interstitial);
    w.Key("close");
    WriteRect(w, frame.closeButton);
    w.EndObject();
  } else {
    w.Null();
  }
  w.EndObject();
}

// Every object in scene order, its rects through the frame's layout.
void WriteObjects(JsonWriter& w, Platform::Host& host, const Platform::ScreenFrame& frame) {
  const Platform::LayoutTransform& layout = frame.layout;
  w.Key("objects").BeginArray();
  // Nothing is filtered here: an object that is not shown is listed with "active" false.
  host.scene().ForEachObject([&](Object& o, int) {
    w.BeginObject();
    w.Key("path").String(ObjectPath(o));
    w.Key("name").String(o.name());
    w.Key("active").Bool(o.ShownInHierarchy());
    const auto* image = o.GetComponent<Platform::Image>();
    w.Key("sprite");
    if (image && image->sprite)
      w.String(image->sprite->name);
    else
      w.Null();
    const auto* text = o.GetComponent<Platform::Text>();
    w.Key("text");
    if (text)
      w.String(text->text);
    else
      w.Null();
    w.Key("rect");
    // Taken from the object's resting place, so it can differ from "drawn" while a move or
    // flourish runs.
    WriteRect(w, layout.ToWindow(o.WorldRect()));
    // Where it is drawn now, with the moves and flourishes of it and its parents; "rect" is where it is hit.
    const Platform::Rect drawn = layout.ToWindow(Platform::DrawnRect(o, host.clock().time));
    w.Key("drawn");
    WriteRect(w, drawn);
    // "lines" and "textRect" exist only for objects with a text; other objects lack these keys
    // instead of holding null.
    if (text) {
      // The lines as the painter sets them, and the box their letters take, in whole window pixels.
      const Platform::Rect box = Platform::WholePixels(drawn);
      // Font size and wrap width must both be in window pixels, hence the scale on the size and
      // the width of the already converted box. Mixing units would break lines at other places
      // than on the screen.
      const Platform::TextLines laid = Platform::LayOutText(
          text->text, Platform::DrawnTextSize(text->fontSize, layout.scale), box.w, text->wrap);
      w.Key("lines").BeginArray();
      for (const std::string& line : laid.lines) w.String(line);
      w.EndArray();
      w.Key("textRect");
      WriteRect(w, Platform::TextBox(box, laid));
    }
    const auto* flourish = o.GetComponent<Platform::Flourish>();
    // Uses the same clock time as the drawn rect, so both describe one moment. An object without a
    // flourish counts as having no motion and gets null.
    const auto motion = flourish ? flourish->MotionAt(host.clock().time) : Platform::Flourish::Motion::none;
    w.Key("motion");
    if (motion == Platform::Flourish::Motion::none)
      w.Null();
    else
      w.String(Platform::MotionName(motion));
    w.EndObject();
  });
  w.EndArray();
}

// The voices under the notes' container.
void WriteVoices(JsonWriter& w, const SceneRefs& refs) {
  w.Key("voices").BeginArray();
  // Without a container the array is still written, only empty.
  if (const Object* container = refs.notesContainer.get()) {
    for (size_t i = 0; i < container->ChildCount(); ++i) {
      const Object* voice = container->Child(i);
      if (!voice) continue;
      const Platform::AudioSource* source = VoiceSource(*voice);
      w.BeginObject();
      w.Key("name").String(voice->name());
      w.Key("clip");
      if (source && source->clip)
        w.String(source->clip->name);
      else
        w.Null();
      w.Key("volume");
      if (source)
        w.Number(source->volume());
      else
        w.Null();
      // Without a source this is false, while "volume" is null, so the volume tells a missing
      // source from a silent one.
      w.Key("playing").Bool(source && source->playing());
      w.EndObject();
    }
  }
  w.EndArray();
}

// The settings as the store keeps them and the ads' last consent.
void WriteStored(JsonWriter& w, const DumpSources& sources) {
  w.Key("settings").BeginObject();
  // The settings are a std::map, so they come out sorted by key, whatever order they were stored
  // in.
  for (const auto& [key, value] : sources.settings) w.Key(key).Int(value);
  w.EndObject();

  const std::optional<bool> consent = sources.consent;
  w.Key("consent");
  // Three outcomes: true, false, or null when no answer is held.
  if (consent)
    w.Bool(*consent);
  else
    w.Null();
}

void WriteAnimators(JsonWriter& w, Platform::Host& host) {
  w.Key("animators").BeginArray();
  host.scene().ForEachObject([&](Object& o, int) {
    const auto* animator = o.GetComponent<Platform::Animator>();
    // Leaves the callback before anything is written, so objects without an animator add no entry.
    if (!animator) return;
    w.BeginObject();
    w.Key("path").String(ObjectPath(o));
    w.Key("state");
    if (animator->state().empty())
      w.Null();
    else
      w.String(animator->state());
    w.Key("speed").Number(animator->speed);
    w.Key("flags").BeginObject();
    for (const auto& [name, on] : animator->flags()) w.Key(name).Bool(on);
    w.EndObject();
    w.EndObject();
  });
  w.EndArray();
}

// The dialogs shown, in scene order.
void WriteDialogs(JsonWriter& w, Platform::Host& host) {
  w.Key("dialogs").BeginArray();
  host.scene().ForEachObject([&](Object& o, int) {
    // Hidden dialogs are dropped before the view is looked up; a dialog under a hidden parent
    // counts as hidden too.
    if (!o.ShownInHierarchy()) return;
    if (const auto* view = o.GetComponent<Kit::Noticard::NoticardView>()) WriteDialog(w, o, *view);
  });
  w.EndArray();
}

void WriteCalls(JsonWriter& w, const Platform::CallLog& calls) {
  w.Key("calls").BeginArray();
  // Records keep the log's order, and arguments are written as strings even when they look like
  // numbers.
  for (const Platform::CallRecord& c : calls.records()) {
    w.BeginObject();
    w.Key("frame").Int(c.frame);
    w.Key("service").String(c.service);
    w.Key("call").String(c.call);
    w.Key("args").BeginArray();
    for (const auto& a : c.args) w.String(a);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
}

}  // namespace

// Walks up the parents and puts each name in front: "c" becomes "b/c", then "a/b/c". Siblings with
// the same name share a path, as two voices of one note do, so a path need not be unique.
std::string ObjectPath(const Object& object) {
  std::string path = object.name();
  for (const Object* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

void WriteDump(std::ostream& out, const DumpSources& sources, const SceneRefs& refs,
               const Platform::ScreenFrame& frame, const Platform::AdsView& ads) {
  Platform::Host& host = sources.host;
  // With a break depth of 2 the root object (depth 0) and a list such as "objects" (depth 1) break
  // lines, while an entry of that list (depth 2) stays on one.
  JsonWriter w(out, kBreakDepth);
  w.BeginObject();
  w.Key("frame").Int(host.clock().frame);
  // Cut to 6 significant digits like other non-integers: 123.4567 prints as 123.457. The frame
  // number above is exact.
  w.Key("time").Number(host.clock().time);
  // The order of these calls is the order of the keys in the dump; changing it changes the bytes
  // for an unchanged state.
  WriteAppState(w, refs);
  WriteScreen(w, host, frame, ads);
  WriteObjects(w, host, frame);
  WriteVoices(w, refs);
  WriteStored(w, sources);
  WriteAnimators(w, host);
  WriteDialogs(w, host);
  WriteCalls(w, sources.calls);
  w.EndObject();
  out << '\n';
}

}  // namespace Quillmark::Tunelet::Automation
