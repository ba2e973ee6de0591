#include "cli/runner.hpp"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "app/child_lock.hpp"
#include "automation/dump.hpp"
#include "automation/fields.hpp"
#include "automation/json.hpp"
#include "cli/inspect.hpp"
#include "kit/fairlens/fairlens.hpp"
#include "kit/noticard/noticard_view.hpp"
#include "platform/layout.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet::Cli {

namespace {

using Platform::InputEvent;
using Platform::Object;

// The result of one command: carry on, or stop with a status and a message.
struct Result {
  int code = kExitOk;
  std::string message;
  bool stop() const { return code != kExitOk; }
};

Result Fail(std::string expected, std::string got) {
  return {kExitExpectationFailed, "expected " + std::move(expected) + ", got " + std::move(got)};
}

InputEvent Event(InputEvent::Kind kind, Platform::Vec2 position = {}, int touchId = 0, std::string key = {}) {
  InputEvent e;
  e.kind = kind;
  e.position = position;
  e.touchId = touchId;
  e.key = std::move(key);
  return e;
}

std::string Plural(int64_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// A call's word as a message shows it: control characters escaped (\n, \t, \xNN), so the message stays one
// line.
std::string Shown(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (byte < 0x20 || byte == 0x7f)
      out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    else
      out += c;
  }
  return out;
}

// "service.call(a,b)"; without `withArgs` just "service.call".
std::string CallText(const std::string& service, const std::string& call, const std::vector<std::string>& args,
                     bool withArgs = true) {
  std::string out = Shown(service) + "." + Shown(call);
  if (!withArgs) return out;
  out += "(";
  for (size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + Shown(args[i]);
  return out + ")";
}

// The calls from `first` on, as a failed expect-call lists them: at most kShown, then "...".
std::string CallList(const std::vector<Platform::CallRecord>& calls, size_t first) {
  constexpr size_t kShown = 10;
  if (first >= calls.size()) return "none";
  std::string out;
  for (size_t i = first; i < calls.size(); ++i) {
    if (i - first == kShown) return out + ", ...";
    out += (i == first ? "" : ", ") + CallText(calls[i].service, calls[i].call, calls[i].args);
  }
  return out;
}

// One command's line, for what it reports: its messages name the file and line, and the objects it names.
class Line {
 public:
  Line(const std::string& file, const Command& cmd, std::ostream& err, Platform::Scene& scene)
      : name(CommandName(cmd.kind)), file_(file), cmd_(cmd), err_(err), scene_(scene) {}

  int report(const Result& r) const {
    err_ << LineMessage(file_, cmd_.line, r.message) << '\n';
    return r.code;
  }
  // The object a command names, or nullptr after reporting it.
  Object* find(const std::string& objectName) const {
    Object* o = scene_.Find(objectName);
    if (!o) report({kExitBadInput, std::string(name) + ": unknown object '" + objectName + "'"});
    return o;
  }

  const char* const name;

 private:
  const std::string& file_;
  const Command& cmd_;
  std::ostream& err_;
  Platform::Scene& scene_;
};

Platform::Vec2 Centre(const Object& o) { return o.WorldRect().Centre(); }

Platform::RegionAnswer RegionAnswerOf(const std::string& word) {
  if (word == "in") return Platform::RegionAnswer::InEEA;
  if (word == "out") return Platform::RegionAnswer::NotInEEA;
  return Platform::RegionAnswer::Unknown;
}

}  // namespace

std::optional<int64_t> FramesFor(double seconds, double frameSeconds) {
  if (!std::isfinite(seconds) || !std::isfinite(frameSeconds) || seconds < 0 || frameSeconds < 0)
    return std::nullopt;
  if (seconds == 0) return 0;
  if (frameSeconds == 0) return std::nullopt;
  // The small allowance keeps 1 s at 1/60 s a step at 60 frames despite rounding in the division.
  const double frames = std::ceil(seconds / frameSeconds - 1e-9);
  // Compared as a double before the conversion: casting a value past int64_t's range is undefined.
  if (!(frames <= static_cast<double>(kMaxFramesFor))) return std::nullopt;
  return frames < 0 ? 0 : static_cast<int64_t>(frames);
}

Runner::Runner(const RunOptions& options, std::ostream& out, std::ostream& err)
    : headless_(std::make_unique<Platform::HeadlessHost>(options.assets, options.seed, options.frameSeconds)),
      out_(out),
      err_(err),
      assets_(options.assets),
      width_(options.width),
      height_(options.height),
      ads_(options.ads),
      screenshot_(options.screenshot),
      stop_(options.stop) {
  headless_->RecordAudio(options.audio);
  if (!options.settingsFile.empty()) headless_->UseSettingsFile(options.settingsFile);
  // The full-screen ad closes on its close button, where this run's window would draw it.
  headless_->ads().closeButtonHit = [this](const InputEvent& e) { return Frame().OnCloseButton(e.position); };
  // The scene is laid out for the window it stands for from the start.
  headless_->host().scene().SetSurface(Frame().layout.surface, Frame().WindowInLayout());
  refs_ = BuildScene(headless_->host());
  if (ChildLock* lock = refs_.childLock.get(); lock && options.childLock) lock->LockThisRun();
}

Platform::AdsView Runner::Ads() const {
  const Platform::RecordingAdService& ads = headless_->ads();
  Platform::AdsView view;
  view.on = ads_ && ads.adsWanted;
  view.edge = ads.bannerPosition == Platform::BannerPosition::Top ? Platform::BannerEdge::Top
                                                                  : Platform::BannerEdge::Bottom;
  view.banner = ads_ && ads.bannerShown;
  view.interstitial = ads_ && ads.interstitialShown;
  return view;
}

Platform::ScreenFrame Runner::Frame() const {
  const Platform::AdsView ads = Ads();
  return Platform::ScreenFrame::For(width_, height_, ads.on, ads.edge);
}

Runner::~Runner() = default;

void Runner::Dump(std::ostream& out) {
  // The settings as the store holds them: a settings file's once every change so far is written (a file that
  // cannot be read holds none), else those kept in memory for the run. Read without recording a call.
  std::map<std::string, int> stored;
  if (Platform::SettingsFile* file = headless_->settingsFile()) {
    file->Flush();
    stored = Platform::SettingsFile::Read(file->path()).values;
  } else {
    stored = headless_->settings().values();
  }
  Automation::WriteDump(out, {headless_->host(), headless_->calls(), std::move(stored), headless_->ads().consent},
                        refs_, Frame(), Ads());
}

bool Runner::quit() const { return headless_->app().quitRequested() || (stop_ && stop_()); }

void Runner::Step() {
  // The banner's strip goes or comes back with the grown-ups' ads switch, as the window's does.
  Platform::Scene& scene = headless_->host().scene();
  if (const Platform::ScreenFrame frame = Frame(); frame.layout.surface != scene.surface())
    scene.SetSurface(frame.layout.surface, frame.WindowInLayout());
  headless_->StepFrame();
  queued_ = false;
}

void Runner::RunFrames(int64_t frames) {
  for (int64_t i = 0; i < frames && !quit(); ++i) Step();
}

void Runner::Queue(InputEvent e) {
  headless_->host().QueueEvent(std::move(e));
  queued_ = true;
}

int Runner::Run(const Script& script) {
  for (const Command& cmd : script.commands) {
    if (quit()) return kExitOk;
    if (const int code = Execute(script.file, cmd); code != kExitOk) return code;
  }
  Finish();
  return kExitOk;
}

int Runner::RunCommand(const std::string& file, const Command& cmd) {
  if (quit()) return kExitOk;
  return Execute(file, cmd);
}

void Runner::Finish() {
  if (queued_ && !quit()) Step();
}

int Runner::Execute(const std::string& file, const Command& cmd) {
  using K = CommandKind;
  const Line line(file, cmd, err_, headless_->host().scene());
  switch (cmd.kind) {
    case K::Frames: RunFrames(cmd.number); return kExitOk;
    case K::Wait: {
      // The parser bounds the seconds and the command line the step, so this holds for every accepted run.
      const std::optional<int64_t> frames = FramesFor(cmd.seconds, headless_->frameSeconds());
      if (!frames)
        return line.report({kExitBadInput, std::string(line.name) + ": too many frames at this frame step"});
      RunFrames(*frames);
      return kExitOk;
    }
    case K::Move:
    case K::Down:
    case K::Up:
    case K::Click:
    case K::Touch:
    case K::Lift:
    case K::Back:
    case K::Key:
    case K::KeyDown:
    case K::KeyUp:
    case K::Close:
    case K::Answer: return ExecuteInput(file, cmd);
    case K::ExpectText:
    case K::ExpectSprite:
    case K::ExpectVoices:
    case K::Expect:
    case K::ExpectCall:
    case K::ExpectSetting: return ExecuteExpectation(file, cmd);
    case K::Dump:
    case K::Region:
    case K::Analytics:
    case K::Screenshot:
    case K::Invoke: return ExecuteOutput(file, cmd);
  }
  return kExitOk;
}

// Input commands queue device events, delivered in order by the next frame that runs.
int Runner::ExecuteInput(const std::string& file, const Command& cmd) {
  using K = CommandKind;
  using Kind = InputEvent::Kind;
  const Line line(file, cmd, err_, headless_->host().scene());
  Platform::Scene& scene = headless_->host().scene();
  switch (cmd.kind) {
    case K::Move:
    case K::Down:
    case K::Up: {
      Object* o = line.find(cmd.args[0]);
      if (!o) return kExitBadInput;
      const Kind kind = cmd.kind == K::Move   ? Kind::MouseMove
                        : cmd.kind == K::Down ? Kind::MouseDown
                                              : Kind::MouseUp;
      Queue(Event(kind, Centre(*o)));
      return kExitOk;
    }
    case K::Click: {
      Object* o = line.find(cmd.args[0]);
      if (!o) return kExitBadInput;
      // The up goes where the down went, even if the click moved or removed the object.
      const Platform::Vec2 at = Centre(*o);
      Queue(Event(Kind::MouseDown, at));
      if (!quit()) Step();
      Queue(Event(Kind::MouseUp, at));
      return kExitOk;
    }
    case K::Touch: {
      Object* o = line.find(cmd.args[0]);
      if (!o) return kExitBadInput;
      // A begin of a finger already down is a slide to the new place (pointer.hpp), so one event serves both.
      Queue(Event(Kind::TouchBegin, Centre(*o), static_cast<int>(cmd.number)));
      return kExitOk;
    }
    case K::Lift: Queue(Event(Kind::TouchEnd, {}, static_cast<int>(cmd.number))); return kExitOk;
    case K::Back: Queue(Event(Kind::KeyDown, {}, 0, "back")); return kExitOk;
    case K::Key:
      // A tap: both delivered by the next frame, so a key the scene binds (the home row) is not left held.
      Queue(Event(Kind::KeyDown, {}, 0, cmd.args[0]));
      Queue(Event(Kind::KeyUp, {}, 0, cmd.args[0]));
      return kExitOk;
    // A key held across frames, for what times a hold (the child lock's back key).
    case K::KeyDown: Queue(Event(Kind::KeyDown, {}, 0, cmd.args[0])); return kExitOk;
    case K::KeyUp: Queue(Event(Kind::KeyUp, {}, 0, cmd.args[0])); return kExitOk;
    case K::Close: Queue(Event(Kind::CloseRequest)); return kExitOk;
    case K::Answer: {
      // The dialog on top is the last shown one in scene order, as the dialog host stacks them.
      Object* dialog = nullptr;
      scene.ForEachObject([&](Object& o, int) {
        if (o.GetComponent<Kit::Noticard::NoticardView>() && o.ShownInHierarchy()) dialog = &o;
      });
      Object* button = nullptr;
      if (dialog) {
        const auto* view = dialog->GetComponent<Kit::Noticard::NoticardView>();
        for (const Platform::ObjectRef* ref : {&view->button1, &view->button2, &view->button3}) {
          Object* b = ref->get();
          if (!b || !b->ShownInHierarchy()) continue;
          for (size_t i = 0; i < b->ChildCount() && !button; ++i)
            if (const Object* child = b->Child(i))
              if (const auto* label = child->GetComponentInSubtree<Platform::Text>();
                  label && label->text == cmd.args[0])
                button = b;
        }
      }
      if (!button)
        return line.report(Fail("a dialog button reading " + cmd.args[0], dialog ? "none reads it" : "no dialog"));
      const Platform::Vec2 at = Centre(*button);
      Queue(Event(Kind::MouseDown, at));
      if (!quit()) Step();
      Queue(Event(Kind::MouseUp, at));
      return kExitOk;
    }
    default: break;
  }
  return kExitOk;
}

// Expectations read the state the frames so far left; a failed one ends the run with status 1.
int Runner::ExecuteExpectation(const std::string& file, const Command& cmd) {
  using K = CommandKind;
  const Line line(file, cmd, err_, headless_->host().scene());
  switch (cmd.kind) {
    case K::ExpectText: {
      Object* o = line.find(cmd.args[0]);
      if (!o) return kExitBadInput;
      const std::string& want = cmd.args[1];
      const auto* text = o->GetComponentInSubtree<Platform::Text>();
      const std::string what = "text " + Automation::JsonQuote(want) + " on " + cmd.args[0];
      if (!text) return line.report(Fail(what, "no text label"));
      if (text->text != want) return line.report(Fail(what, Automation::JsonQuote(text->text)));
      return kExitOk;
    }
    case K::ExpectSprite: {
      Object* o = line.find(cmd.args[0]);
      if (!o) return kExitBadInput;
      const std::string& want = cmd.args[1];
      const auto* image = o->GetComponent<Platform::Image>();
      const std::string what = "sprite " + want + " on " + cmd.args[0];
      if (!image) return line.report(Fail(what, "no image"));
      const std::string got = image->sprite ? image->sprite->name : "none";
      if (got != want) return line.report(Fail(what, got));
      return kExitOk;
    }
    case K::ExpectVoices: {
      int64_t count = 0;
      if (const Object* container = refs_.notesContainer.get())
        for (size_t i = 0; i < container->ChildCount(); ++i)
          if (const Object* v = container->Child(i); v && (cmd.args.empty() || v->name() == cmd.args[0])) ++count;
      if (count == cmd.number) return kExitOk;
      const std::string suffix = cmd.args.empty() ? "" : " named " + cmd.args[0];
      return line.report(Fail(Plural(cmd.number, "voice") + suffix, std::to_string(count)));
    }
    case K::Expect: {
      const std::string& field = cmd.args[0];
      const std::optional<std::string> got = Automation::ReadField(refs_, field);
      if (got && *got == cmd.args[1]) return kExitOk;
      return line.report(Fail(field + " " + cmd.args[1], got ? *got : "no " + field + " (its component is gone)"));
    }
    case K::ExpectCall: {
      const std::vector<Platform::CallRecord>& calls = headless_->calls().records();
      const bool withArgs = cmd.number != 0;
      const std::vector<std::string> want(cmd.args.begin() + 2, cmd.args.end());
      for (size_t i = callsChecked_; i < calls.size(); ++i) {
        const Platform::CallRecord& c = calls[i];
        if (c.service == cmd.args[0] && c.call == cmd.args[1] && (!withArgs || c.args == want)) {
          callsChecked_ = i + 1;
          return kExitOk;
        }
      }
      return line.report({kExitExpectationFailed, "expected a call " +
                                                      CallText(cmd.args[0], cmd.args[1], want, withArgs) +
                                                      ", got: " + CallList(calls, callsChecked_)});
    }
    case K::ExpectSetting: {
      const std::optional<int> value = headless_->settings().Peek(cmd.args[0]);
      const std::string got = value ? std::to_string(*value) : "absent";
      if (got == cmd.args[1]) return kExitOk;
      return line.report(Fail("setting " + cmd.args[0] + " " + cmd.args[1], got));
    }
    default: break;
  }
  return kExitOk;
}

// What the run hands out (a dump, a screenshot, a method called) and the answers scripted for the services.
int Runner::ExecuteOutput(const std::string& file, const Command& cmd) {
  using K = CommandKind;
  const Line line(file, cmd, err_, headless_->host().scene());
  Platform::Scene& scene = headless_->host().scene();
  switch (cmd.kind) {
    case K::Dump: {
      if (cmd.args.empty()) {
        Dump(out_);
        out_.flush();
        return kExitOk;
      }
      std::ostringstream text;
      Dump(text);
      std::ofstream file(cmd.args[0], std::ios::binary | std::ios::trunc);
      file << text.str();
      file.close();
      if (!file)
        return line.report({kExitBadInput, std::string(line.name) + ": cannot write '" + cmd.args[0] + "'"});
      return kExitOk;
    }
    case K::Region: headless_->region().Answer(RegionAnswerOf(cmd.args[0])); return kExitOk;
    case K::Analytics: headless_->analytics().NextAnswer(cmd.args[0] == "ok", cmd.args[1]); return kExitOk;
    case K::Screenshot: {
      std::string error = "this build has no drawing (configured without the window)";
      if (!screenshot_ || !screenshot_(scene, assets_, width_, height_, Ads(), cmd.args[0], &error))
        return line.report(
            {kExitBadInput, std::string(line.name) + ": cannot write '" + cmd.args[0] + "': " + error});
      return kExitOk;
    }
    case K::Invoke: {
      Object* o = line.find(cmd.args[0]);
      if (!o) return kExitBadInput;
      Platform::Component* target = FirstInspectable(*o);
      if (!target)
        return line.report(
            {kExitBadInput, std::string(line.name) + ": no inspectable component on '" + cmd.args[0] + "'"});
      // A missing method is the kit's one log line, here the run's error stream; the script goes on.
      using CallMethods = Kit::Fairlens::Core::Fairlens::CallMethods;
      std::ostream* const log = std::exchange(CallMethods::log, &err_);
      CallMethods::InvokeMethod(*target, cmd.args[1]);
      CallMethods::log = log;
      return kExitOk;
    }

    default: break;
  }
  return kExitOk;
}

}  // namespace Quillmark::Tunelet::Cli
