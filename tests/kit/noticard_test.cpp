// The pop-up dialogs on the real scene: which view button shows which given button, one answer per dialog, the
// fade and the delayed removal, the modal layer that keeps every touch and key from the toy beneath, and the
// three styles' templates.
#include "kit/noticard/noticard.hpp"

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/noticard/noticard_templates.hpp"
#include "kit/noticard/noticard_view.hpp"
#include "platform/animator.hpp"
#include "platform/layout.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Kit::Noticard {
namespace {

using Platform::Object;
using Platform::Vec2;
using Style = Noticard::PlatformStyle;
using Tunelet::Testing::kFrame;

// Reaches the host's protected _Show, as a component of the maker's app would by deriving from the host.
struct ShowAccess : Noticard {
  // The pointer is formed through the derived type, which is what protected access asks for, yet
  // it keeps the type of a Noticard member. It can therefore be applied to any host, including one
  // that is not a ShowAccess. The cast to Full settles which signature is meant.
  static void Show(Noticard& host, const std::string& title, const std::string& message,
                   const std::vector<std::string>& names, const std::vector<std::function<void()>>& callbacks) {
    using Full = void (Noticard::*)(const std::string&, const std::string&, const std::vector<std::string>&,
                                    const std::vector<std::function<void()>>&);
    (host.*static_cast<Full>(&ShowAccess::_Show))(title, message, names, callbacks);
  }
};

// Runs each dialog on the full toy scene with one host, set to the Android style until a test
// picks another. Time and input move on only through Step and the helpers built on it, so a test
// queues an event, steps, and then looks at the result.
class NoticardTest : public Tunelet::Testing::TuneletTest {
 protected:
  NoticardTest() {
    // The scene may hold its own host already; dialogs go under whichever registered first.
    RegisterTemplates(host().resources());
    if (!Noticard::Instance()) scene().CreateObject("noticard").AddComponent<Noticard>();
    noticard = Noticard::Instance();
    // The reference turns false once its object is destroyed, so tests can ask whether the host is
    // still there. The raw pointer beside it cannot tell them that.
    hostObject = noticard->GetObject();
    noticard->platformStyle = Style::Android;
    Step();
  }

  // The dialogs under the host, oldest first.
  std::vector<NoticardView*> Dialogs() const {
    // Looks at the host's direct children and skips those without a view. The list is empty once
    // the host is gone. The pointers are raw and must not be used after a dialog's removal, so
    // tests that outlast one keep an ObjectRef as well.
    std::vector<NoticardView*> out;
    Object* h = hostObject.get();
    for (size_t i = 0; h && i < h->ChildCount(); ++i)
      if (Object* d = h->Child(i))
        if (auto* v = d->GetComponent<NoticardView>()) out.push_back(v);
    return out;
  }
  // EXPECT_EQ records a wrong count but lets the test run on. With no dialog up, at(0) then
  // throws, so a null or stray view is never handed out.
  NoticardView& Only() {
    auto all = Dialogs();
    EXPECT_EQ(all.size(), 1u);
    return *all.at(0);
  }
  // For tests where the count does not matter or is checked elsewhere. It throws rather than
  // calling back() on an empty vector, which would be undefined.
  NoticardView& Newest() {
    auto all = Dialogs();
    if (all.empty()) throw std::runtime_error("no dialog is up");
    return *all.back();
  }

  // Any k other than 1 or 2 gives button3. The view's references must be set, because the result
  // is dereferenced without a check, so this cannot be used on the bare view of a later test.
  static Object& Button(const NoticardView& v, int k) {
    const Platform::ObjectRef& b = k == 1 ? v.button1 : k == 2 ? v.button2 : v.button3;
    return *b.get();
  }
  // Searches below the button's children and not the button itself, since the label is a child
  // object. A button without one gives a marker text that matches none of the expected labels.
  static std::string LabelOf(const Object& button) {
    for (size_t i = 0; i < button.ChildCount(); ++i)
      if (auto* t = button.Child(i)->GetComponentInSubtree<Platform::Text>()) return t->text;
    return "<no label>";
  }
  static Vec2 CentreOf(const Object& o) { return o.WorldRect().Centre(); }

  // Press and release go into separate frames, so the press has been handled before the release
  // arrives. The dialog has had two frames by the time this returns.
  void ClickAt(Vec2 at) {
    Queue(Platform::InputEvent::Kind::MouseDown, at);
    Step();
    Queue(Platform::InputEvent::Kind::MouseUp, at);
    Step();
  }
  void ClickButton(const NoticardView& v, int k) { ClickAt(CentreOf(Button(v, k))); }
  // The release is built by hand and sent a frame after the press, so no key stays held for the
  // next press in the same test.
  void PressKey(const std::string& key) {
    Key(key);
    Step();
    Platform::InputEvent up;
    up.kind = Platform::InputEvent::Kind::KeyUp;
    up.key = key;
    host().QueueEvent(up);
    Step();
  }

  // The topmost graphic under `at` that takes pointers, as the router sees it.
  Platform::Graphic* TopGraphicAt(Vec2 at) {
    // The draw list runs from bottom to top, so the walk goes backwards and the first hit is the
    // one on top. Graphics that take no pointer are passed over, and the result is null where
    // nothing takes it.
    auto list = Platform::DrawList(scene());
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if ((*it)->takesPointer && (*it)->GetObject().WorldRect().Contains(at)) return *it;
    return nullptr;
  }

  Platform::ObjectRef hostObject;
  // Not cleared when the host is destroyed, so check hostObject before using it after that.
  Noticard* noticard = nullptr;
};

// Shows a dialog with `n` named buttons "One", "Two", "Three"; each callback appends its entry number to `log`.
void ShowNamed(int n, std::vector<int>& log) {
  // The log is captured by reference and has to outlive the dialog, while the entry number is
  // copied. It numbers the buttons in the order given, not by view button: with three given, a
  // click on button1 logs 3.
  auto cb = [&log](int entry) { return [&log, entry] { log.push_back(entry); }; };
  // For an n outside 1 to 3 none of these lines applies and no dialog appears.
  if (n == 1) Noticard::Show("T", "M", "One", cb(1));
  if (n == 2) Noticard::Show("T", "M", "One", "Two", cb(1), cb(2));
  if (n == 3) Noticard::Show("T", "M", "One", "Two", "Three", cb(1), cb(2), cb(3));
}

TEST_F(NoticardTest, PlainShowGivesOneOKButtonThatOnlyClosesTheDialog) {
  Noticard::Show("Hello", "Time to play");
  NoticardView& v = Only();
  EXPECT_EQ(v.GetObject().name(), "NoticardAndroid");
  EXPECT_NE(dynamic_cast<Core::NoticardAndroid*>(&v), nullptr);
  EXPECT_EQ(v.GetObject().parent(), hostObject.get());
  EXPECT_EQ(v.textTitle->text, "Hello");
  EXPECT_EQ(v.textMessage->text, "Time to play");
  // 32767 is the largest signed 16-bit number.
  EXPECT_EQ(v.canvas->sortOrder(), 32767);
  EXPECT_TRUE(Button(v, 1).shown());
  EXPECT_EQ(LabelOf(Button(v, 1)), "OK");
  EXPECT_FALSE(Button(v, 2).shown());
  EXPECT_FALSE(Button(v, 3).shown());
  // The button has no action of its own, so the click below has to close the dialog with an empty
  // function in place.
  EXPECT_FALSE(v.actionButton1);

  // Taken before the click, because v refers to a removed view once the time below has passed. The
  // reference can still be asked whether the dialog exists.
  const Platform::ObjectRef dialog = v.GetObject();
  ClickButton(v, 1);
  EXPECT_TRUE(v.answered());
  // A little longer than the 0.2 seconds a dialog stays after its answer, so the removal has
  // happened by the time of the checks.
  StepSeconds(0.25);
  EXPECT_FALSE(dialog);
  EXPECT_TRUE(Dialogs().empty());
}

struct PlacementCase {
  // How many buttons are handed to Show. Both arrays below are indexed by view button minus one.
  int given;
  const char* labels[3];  // view buttons 1..3; nullptr: hidden
  // 0 stands for a hidden button, whose click is not tried.
  int runs[3];            // the entry whose callback a click on view button k runs
};
// With n buttons given, entry e lands on view button n - e + 1. For n = 3, entry 1 is on button3
// and entry 3 on button1. For n = 2, entry 1 is on button2, and button3 stays hidden.
constexpr PlacementCase kPlacements[] = {
    {1, {"One", nullptr, nullptr}, {1, 0, 0}},
    {2, {"Two", "One", nullptr}, {2, 1, 0}},
    {3, {"Three", "Two", "One"}, {3, 2, 1}},
};

TEST_F(NoticardTest, TheFirstGivenButtonLandsOnTheHighestViewButtonInUse) {
  for (const PlacementCase& c : kPlacements) {
    // A dialog takes one answer only, so every shown button is tried on a dialog of its own: 1 + 2
    // + 3, six dialogs in all.
    for (int k = 1; k <= 3; ++k) {
      if (!c.labels[k - 1]) continue;
      SCOPED_TRACE(testing::Message() << c.given << " buttons, view button " << k);
      std::vector<int> log;
      ShowNamed(c.given, log);
      NoticardView& v = Newest();
      for (int j = 1; j <= 3; ++j) {
        ASSERT_EQ(Button(v, j).shown(), c.labels[j - 1] != nullptr) << "button" << j;
        if (c.labels[j - 1]) {
          EXPECT_EQ(LabelOf(Button(v, j)), c.labels[j - 1]) << "button" << j;
        }
      }
      Step();  // the sheet's row, where there is one, is arranged as the dialog starts
      ClickButton(v, k);
      // Comparing the whole list checks both that the right callback ran and that it ran once,
      // with no other beside it.
      EXPECT_EQ(log, std::vector<int>{c.runs[k - 1]});
      StepSeconds(0.25);
      EXPECT_TRUE(Dialogs().empty());
    }
  }
}

TEST_F(NoticardTest, WithNoneOrMoreThanThreeCallbacksTheDialogShowsNoButtonAndStays) {
  // The counts just outside the range of one to three that gets buttons.
  for (size_t n : {size_t{0}, size_t{4}}) {
    SCOPED_TRACE(n);
    int runs = 0;
    // Names and callbacks are equally long, so the count alone is what leaves the dialog without
    // buttons. This goes through ShowAccess because it needs lists of any length.
    ShowAccess::Show(*noticard, "Title", "Message", std::vector<std::string>(n, "B"),
                     std::vector<std::function<void()>>(n, [&runs] { ++runs; }));
    NoticardView& v = Newest();
    EXPECT_EQ(v.textTitle->text, "Title");
    EXPECT_EQ(v.textMessage->text, "Message");
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(Button(v, k).shown()) << k;
    // Taps on the card and beside it, and time, leave it up.
    ClickAt(CentreOf(*v.textMessage->GetObject().parent()));
    ClickAt({10, 10});
    // Ten times the removal delay, so a dialog that one of the taps had begun to close would be
    // gone by now.
    StepSeconds(2);
    EXPECT_EQ(Dialogs().size(), 1u);
    EXPECT_FALSE(v.answered());
    EXPECT_EQ(runs, 0);
    v.Back();  // the way out the back key gives (below), so the next case starts clear
    StepSeconds(0.25);
  }
}

TEST_F(NoticardTest, AHostOfALaterSceneRemovesItselfAndDialogsStillGoUnderTheFirst) {
  Noticard* second = nullptr;
  scene().Load([&](Platform::Scene& s) {
    auto& n = s.CreateObject("noticard2").AddComponent<Noticard>();
    // A style unlike the first host's, so the type of the view at the end tells which host showed
    // the dialog.
    n.platformStyle = Style::Windows;
    second = &n;
  });
  // Taken before the frame in which the second host goes, since the raw pointer is of no use
  // afterwards.
  const Platform::ObjectRef secondObject = second->GetObject();
  Step();
  EXPECT_FALSE(secondObject);
  ASSERT_TRUE(hostObject);
  EXPECT_EQ(Noticard::Instance(), noticard);

  Noticard::Show("Still", "here");
  NoticardView& v = Only();
  EXPECT_EQ(v.GetObject().parent(), hostObject.get());
  EXPECT_NE(dynamic_cast<Core::NoticardAndroid*>(&v), nullptr);  // the first host's style
}

TEST_F(NoticardTest, ShowShowsNothingWithoutAHostATemplateOrAKnownStyle) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The cases run in this order on one scene and build on each other. Destroying the host comes
  // last because nothing in the loop brings it back.
  const Case cases[] = {
      {"unknown style", [this] { noticard->platformStyle = static_cast<Style>(3); }},
      {"no template",
       [this] { host().resources().RegisterTemplate("QuillmarkKit/Noticard/NoticardAndroid", nullptr); }},
      {"no host", [this] { scene().Destroy(hostObject.get()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes back the unknown style of the first case, so the second fails on its template alone.
    // The object reference is checked too, because the raw pointer stays set after the host is
    // destroyed.
    if (noticard && hostObject) noticard->platformStyle = Style::Android;
    c.arrange();
    Step();
    // Counted after the change and a frame, so a destroyed host is already out of the number. Any
    // difference then comes from the two calls below.
    const size_t before = scene().ObjectCount();
    Noticard::Show("T", "M");
    Noticard::Show("T", "M", "A", "B", "C", nullptr, nullptr, nullptr);
    EXPECT_EQ(scene().ObjectCount(), before);
    // No view may be left on the modal layer either, or it would go on holding input back with no
    // dialog to close.
    EXPECT_EQ(host().modals().Top(), nullptr);
  }
}

TEST_F(NoticardTest, TwoDialogsAreUpTogetherAndEachIsClosedByItsOwnButton) {
  std::vector<std::string> log;
  Noticard::Show("First", "M", "A", [&] { log.push_back("first"); });
  Noticard::Show("Second", "M", "B", [&] { log.push_back("second"); });
  Step();
  auto both = Dialogs();
  ASSERT_EQ(both.size(), 2u);
  // Both have the same sort order, so the order they were shown in has to decide which is on top.
  for (auto* v : both) EXPECT_EQ(v->canvas->sortOrder(), 32767);
  const Platform::ObjectRef first = both[0]->GetObject(), second = both[1]->GetObject();

  ClickButton(*both[1], 1);  // the newer is drawn on top and takes the click
  EXPECT_EQ(log, std::vector<std::string>{"second"});
  StepSeconds(0.25);
  EXPECT_FALSE(second);
  ASSERT_TRUE(first);
  // The first dialog is still there, as just asserted, so its view pointer may be used. both[1]
  // may not be from here on.
  EXPECT_FALSE(both[0]->answered());

  ClickButton(*both[0], 1);
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  StepSeconds(0.25);
  EXPECT_FALSE(first);
}

TEST_F(NoticardTest, TheCallbackRunsBeforeTheFadeOutAndTheDialogGoesAFifthOfASecondLater) {
  // Stays negative if the callback never runs, which the assertion after the click catches before
  // the time is used.
  double clickedAt = -1;
  std::string stateInCallback;
  Noticard::Show("T", "M", "Go", [&] {
    clickedAt = host().clock().time;
    // The state is copied inside the callback, because by the time the click returns the animator
    // is already in FadeOut.
    stateInCallback = Dialogs().at(0)->animator->state();
  });
  NoticardView& v = Only();
  EXPECT_EQ(v.animator->state(), "FadeIn");
  EXPECT_EQ(v.animator->speed, 2);
  const Platform::ObjectRef dialog = v.GetObject();

  ClickButton(v, 1);
  ASSERT_GE(clickedAt, 0);
  EXPECT_EQ(stateInCallback, "FadeIn");
  EXPECT_EQ(v.animator->state(), "FadeOut");
  EXPECT_EQ(v.animator->speed, 3);
  // Steps only while the next frame would still fall short of 0.2 seconds after the click. If a
  // frame took 0.06 seconds, it would stop at 0.18, since 0.24 is past the limit. The dialog must
  // survive each of these frames, and the single step after the loop must remove it.
  while (host().clock().time + kFrame < clickedAt + 0.2) {
    Step();
    ASSERT_TRUE(dialog) << "gone at " << host().clock().time - clickedAt << " s";
  }
  Step();
  EXPECT_FALSE(dialog);
}

// A dialog takes its first answer only: later clicks, a second finger or a direct call run nothing.
TEST_F(NoticardTest, ADialogAnsweredOnceRunsNoCallbackAgain) {
  struct Case {
    const char* what;
    std::function<void(NoticardView&)> answerTwice;
  };
  const Case cases[] = {
      {"second click on the same button during the fade-out",
       [this](NoticardView& v) {
         const Vec2 at = CentreOf(Button(v, 1));
         ClickAt(at);
         ClickAt(at);
       }},
      {"two fingers on two buttons, lifted in one frame",
       [this](NoticardView& v) {
         // The last argument tells the two fingers apart. Both releases arrive in one frame, so
         // the second comes while the dialog still exists and only its being answered can hold it
         // back.
         Queue(Platform::InputEvent::Kind::TouchBegin, CentreOf(Button(v, 1)), 1);
         Queue(Platform::InputEvent::Kind::TouchBegin, CentreOf(Button(v, 2)), 2);
         Step();
         Queue(Platform::InputEvent::Kind::TouchEnd, CentreOf(Button(v, 1)), 1);
         Queue(Platform::InputEvent::Kind::TouchEnd, CentreOf(Button(v, 2)), 2);
         Step();
       }},
      {"handlers called directly",
       [](NoticardView& v) {
         // Direct calls pass by the input routing, so the view itself has to refuse the second and
         // third answers. The first runs "Yes", since the first of two entries is on button2.
         v.Button2Click();
         v.Button1Click();
         v.Button2Click();
       }},
      {"back after a click",
       [this](NoticardView& v) {
         // The click runs one callback, and Back after it must neither add another nor disturb the
         // removal already under way.
         ClickButton(v, 2);
         v.Back();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int yes = 0, no = 0;
    Noticard::Show(
        "Grown-ups only", "Open the page?", "Yes", "No", [&] { ++yes; }, [&] { ++no; });
    NoticardView& v = Newest();
    Step();
    c.answerTwice(v);
    // Only the sum is checked, since which of the two fingers wins is not what this test is about.
    EXPECT_EQ(yes + no, 1) << "yes " << yes << ", no " << no;
    StepSeconds(0.25);
    EXPECT_TRUE(Dialogs().empty());
  }
}

TEST_F(NoticardTest, NothingBeneathAnOpenDialogHearsAKeyOrAPointer) {
  Noticard::Show("T", "M");
  Step();
  // The same key sounds a C in the next test, once the dialog is answered, so silence here is the
  // dialog's doing.
  PressKey("a");  // bound to the first key of the keyboard
  EXPECT_TRUE(Voices().empty());
  Touch(1, "noteE");
  Step();
  Lift(1);
  Step();
  EXPECT_TRUE(Voices().empty());
  Click("fluteBtn");
  Click("songplayBtn");
  // Panel, mode and status line must all still show what they did before the two clicks.
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, Tunelet::UI::InstrumentsPanel::InstrumentSelected::Piano);
  EXPECT_EQ(refs.topPanel->gameMode, Tunelet::UI::TopPanel::GameMode::Freestyle);
  EXPECT_EQ(Status(), "Freestyle Piano");
  // The taps aimed at the toy must not count as an answer to the dialog either.
  EXPECT_EQ(Only().answered(), false);
}

TEST_F(NoticardTest, OnceAnsweredTheToyBeneathHearsInputWhileTheDialogFadesOut) {
  Noticard::Show("T", "M");
  NoticardView& v = Only();
  const Platform::ObjectRef dialog = v.GetObject();
  ClickButton(v, 1);
  // Sent straight after the click with no waiting, so input has to be let through by the answer
  // itself and not by the later removal.
  PressKey("a");
  ASSERT_TRUE(dialog);  // still fading out
  EXPECT_EQ(Voices("C").size(), 1u);
  // The fading dialog is still drawn over the flute button, and the click has to reach the button
  // all the same.
  Click("fluteBtn");
  EXPECT_EQ(refs.instrumentsPanel->instrumentSelected, Tunelet::UI::InstrumentsPanel::InstrumentSelected::Flute);
}

TEST_F(NoticardTest, TheBackKeyClosesTheDialogWithoutACallbackAndDoesNotQuit) {
  for (const char* key : {"escape", "back"}) {
    SCOPED_TRACE(key);
    int runs = 0;
    Noticard::Show("T", "M", "Only", [&] { ++runs; });
    // Back runs no callback, so the removal of this object is the sign that the key was taken.
    const Platform::ObjectRef dialog = Dialogs().back()->GetObject();
    Step();
    PressKey(key);
    EXPECT_EQ(runs, 0);
    ASSERT_FALSE(headless().app().quitRequested()) << "the key went beneath the dialog";
    StepSeconds(0.25);
    EXPECT_FALSE(dialog);
  }
}

TEST_F(NoticardTest, AViewWithoutReferencesIsShownAndClosedWithoutACrash) {
  // The template adds the view component and nothing else, so texts, buttons, canvas and animator
  // all stay unset. Showing, answering and removing must each cope with that.
  host().resources().RegisterTemplate(
      "QuillmarkKit/Noticard/NoticardAndroid",
      std::make_shared<Platform::Template>("Bare", [](Object& o) { o.AddComponent<Core::NoticardAndroid>(); }));
  Noticard::Show("T", "M", "A", "B", "C", nullptr, nullptr, nullptr);
  NoticardView& v = Only();
  EXPECT_EQ(host().modals().Top(), &v);
  // Entry "A" sits on button3 and its callback is null, so this covers an empty action as well as
  // the missing references.
  v.Button3Click();
  StepSeconds(0.25);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(host().modals().Top(), nullptr);
}

struct StyleCase {
  Style style;
  const char* name;
  // A reference is enough, since type_info objects last until the program ends.
  const std::type_info& view;
};
const StyleCase kStyles[] = {
    {Style::Android, "NoticardAndroid", typeid(Core::NoticardAndroid)},
    {Style::IOS, "NoticardIOS", typeid(NoticardIOS)},
    {Style::Windows, "NoticardWindows", typeid(NoticardWindows)},
};

TEST_F(NoticardTest, EachStyleBuildsItsViewWithEveryReferenceSet) {
  for (const StyleCase& c : kStyles) {
    SCOPED_TRACE(c.name);
    noticard->platformStyle = c.style;
    Noticard::Show("Title", "Message", "One", "Two", "Three", nullptr, nullptr, nullptr);
    NoticardView& v = Only();
    EXPECT_EQ(v.GetObject().name(), c.name);
    // Compares the exact type, where a dynamic_cast would also accept a class derived from the
    // expected one.
    EXPECT_TRUE(typeid(v) == c.view);
    ASSERT_TRUE(v.textTitle && v.textMessage && v.canvas && v.animator && v.eventSystem);
    EXPECT_EQ(&v.canvas->GetObject(), &v.GetObject());
    EXPECT_GE(v.textMessage->fontSize, 28);
    for (int k = 1; k <= 3; ++k) {
      Object& b = Button(v, k);
      EXPECT_EQ(b.name(), "button" + std::to_string(k));
      EXPECT_NE(b.GetComponent<Platform::Button>(), nullptr);
      EXPECT_EQ(b.GetComponent<Platform::Text>(), nullptr) << "the label is a child";
    }
    // Unseen at first, then faded in.
    EXPECT_EQ(Platform::DrawnOpacity(v.GetObject(), host().clock().time), 0);
    // Long enough for the fade-in to finish, so the opacity must be exactly 1 and the hits below
    // are tested on a fully shown dialog.
    StepSeconds(0.5);
    EXPECT_EQ(Platform::DrawnOpacity(v.GetObject(), host().clock().time), 1);
    for (int k = 1; k <= 3; ++k) {
      Object& b = Button(v, k);
      const Platform::Rect r = b.WorldRect();
      EXPECT_GE(r.h, 72) << b.name();
      // The shortest labels given, "One" and "Two", have three letters.
      EXPECT_GE(LabelOf(b).size(), 3u);
      // The hit graphic must sit on the button's own object. If the label took the pointer, or
      // another graphic lay on top, the component found there would be a different one or none.
      EXPECT_EQ(TopGraphicAt(r.Centre())->GetObject().GetComponent<Platform::Button>(),
                b.GetComponent<Platform::Button>())
          << b.name() << " is not hit at its centre";
      for (size_t i = 0; i < b.ChildCount(); ++i)
        if (auto* t = b.Child(i)->GetComponent<Platform::Text>()) {
          EXPECT_GE(t->fontSize, 28);
        }
    }
    // The backdrop covers the whole layout.
    for (Vec2 corner : {Vec2{0, 0}, Vec2{1279, 0}, Vec2{0, 799}, Vec2{1279, 799}}) {
      // The points stop at 1279 and 799 so that they lie just inside a layout of 1280 by 800.
      Platform::Graphic* top = TopGraphicAt(corner);
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(top->GetObject().parent(), &v.GetObject()) << corner.x << "," << corner.y;
    }
    v.Back();
    StepSeconds(0.25);
  }
}

TEST_F(NoticardTest, TheSheetSpreadsItsShownButtonsAcrossTheBottomInReadingOrder) {
  noticard->platformStyle = Style::IOS;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    std::vector<int> log;
    ShowNamed(n, log);
    NoticardView& v = Only();
    // The row is arranged in the dialog's first frame, so the rectangles must not be read before
    // it.
    Step();
    const Platform::Rect row = v.button1->parent()->WorldRect();
    std::vector<Platform::Rect> cells;  // entry 1 first
    // Entry 1 is on button n, so counting down from n gives the order the buttons were given in.
    // For n = 3 that is button3, button2, button1.
    for (int k = n; k >= 1; --k) cells.push_back(Button(v, k).WorldRect());
    for (int i = 0; i < n; ++i) {
      // The shown buttons share the row evenly with no gaps: in a row 900 wide, three cells are
      // 300 wide and start 0, 300 and 600 from its left edge.
      EXPECT_FLOAT_EQ(cells[i].w, row.w / static_cast<float>(n)) << i;
      EXPECT_FLOAT_EQ(cells[i].x, row.x + static_cast<float>(i) * row.w / static_cast<float>(n)) << i;
    }
    int separators = 0;
    for (size_t i = 0; i < v.button1->parent()->ChildCount(); ++i) {
      Object* o = v.button1->parent()->Child(i);
      // The bool adds 0 or 1, so only separators that are shown count. One belongs between each
      // pair of neighbours, and a single button has none.
      separators += o->name().starts_with("separator") && o->shown();
    }
    EXPECT_EQ(separators, n - 1);
    v.Back();
    StepSeconds(0.25);
  }
}

// The window shapes a dialog comes up on: tablets, phones and laptops both ways up, and the smallest window.
struct ScreenShape {
  int w, h;
  bool ads;
};
constexpr ScreenShape kScreenShapes[] = {
    {1280, 800, true},  {1280, 800, false}, {800, 1280, true},  {1024, 768, true}, {768, 1024, true},
    {2340, 1080, true}, {1080, 2340, true}, {390, 844, true},   {844, 390, true},  {320, 200, true},
    {200, 320, false},  {3840, 1000, true}, {1000, 3840, true},
};

// Adds window shapes to the dialog tests. SetShape has to run before OnWindow or ExpectPlaced,
// because both convert through the frame it stores, and the scene must have been given the same
// one.
class NoticardShapeTest : public NoticardTest {
 protected:
  // What the window shows of `o`, in window pixels.
  Platform::Rect OnWindow(const Object& o) const { return frame.layout.ToWindow(o.WorldRect()); }
  void SetShape(const ScreenShape& s) {
    // The frame is stored first because the scene's surface and the window's place in the layout
    // are both read from it. The step then gives a dialog that is up one frame to follow.
    frame = Platform::ScreenFrame::For(s.w, s.h, s.ads);
    scene().SetSurface(frame.layout.surface, frame.WindowInLayout());
    Step();
  }
  // The slack allows for rounding on every side. With 0.5 and an outer edge at 10, an inner edge
  // at 9.6 passes and one at 9.4 does not.
  static bool Inside(const Platform::Rect& inner, const Platform::Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack && inner.y + inner.h <= outer.y + outer.h + slack;
  }
  // The card is the box the message sits on; its shadow, where the style has one, lies under it.
  static const Object& CardOf(const NoticardView& v) { return *v.textMessage->GetObject().parent(); }

  // Where a dialog of the question's kind lies on the current shape, as a grown-up would find it.
  void ExpectPlaced(const NoticardView& v, int shown) {
    const Platform::Rect window{0, 0, frame.window.x, frame.window.y};
    // The part of the window given to the scene's surface. Cards are centred on it and not on the
    // window, which can be larger.
    const Platform::Rect play = frame.layout.ToWindow(scene().SurfaceRect());
    const Platform::Rect card = OnWindow(CardOf(v));
    EXPECT_NEAR(card.Centre().x, play.Centre().x, 1.5) << "off centre across the play area";
    EXPECT_NEAR(card.Centre().y, play.Centre().y, 1.5) << "off centre down the play area";
    // The margin is 16 layout pixels: at the smallest window's quarter scale, 4 window pixels.
    const float margin = CardFit::kMargin * frame.layout.scale;
    // A play area of 320 by 200 with a margin of 4 leaves 312 by 192 for the card.
    const Platform::Rect room{play.x + margin, play.y + margin, play.w - 2 * margin, play.h - 2 * margin};
    EXPECT_TRUE(Inside(card, room)) << "card " << card.x << "," << card.y << " " << card.w << "x" << card.h;
    // The shadow may reach into the margin the card keeps, but not past the play area. A style
    // without a shadow skips this check.
    if (const Object* shadow = v.GetObject().FindChild("shadow")) {
      EXPECT_TRUE(Inside(OnWindow(*shadow), play)) << "the shadow spills off the play area";
    }
    for (const Object* text : {&v.textTitle->GetObject(), &v.textMessage->GetObject()}) {
      EXPECT_TRUE(Inside(OnWindow(*text), window)) << text->name();
      EXPECT_TRUE(Inside(OnWindow(*text), card)) << text->name() << " runs off its card";
    }
    int seen = 0;
    for (int k = 1; k <= 3; ++k) {
      const Object& b = Button(v, k);
      // Hidden buttons are left out of the placement checks, and the count after the loop makes
      // sure that none is missing or left over.
      if (!b.ShownInHierarchy()) continue;
      ++seen;
      const Platform::Rect r = OnWindow(b);
      EXPECT_TRUE(Inside(r, window)) << b.name() << " " << r.x << "," << r.y << " " << r.w << "x" << r.h;
      EXPECT_TRUE(Inside(r, card)) << b.name() << " off its card";
      // The hit test works in layout coordinates, so it takes the button's own rectangle and not
      // r, which is in window pixels.
      EXPECT_EQ(TopGraphicAt(b.WorldRect().Centre())->GetObject().GetComponent<Platform::Button>(),
                b.GetComponent<Platform::Button>())
          << b.name() << " is not hit at its centre";
    }
    EXPECT_EQ(seen, shown);
    // The dimming covers the whole window, the banner's strip and the margins beyond the widest shape too, and
    // takes a tap anywhere on it.
    const Object* backdrop = v.GetObject().FindChild("backdrop");
    ASSERT_NE(backdrop, nullptr);
    const Platform::Rect dim = OnWindow(*backdrop);
    EXPECT_TRUE(Inside(window, dim)) << "dim " << dim.x << "," << dim.y << " " << dim.w << "x" << dim.h;
    for (Vec2 corner : {Vec2{0, 0}, Vec2{frame.window.x - 1, 0}, Vec2{0, frame.window.y - 1},
                        Vec2{frame.window.x - 1, frame.window.y - 1}}) {
      // The corner is a window pixel and has to be converted to the layout before the hit test.
      const Platform::Graphic* top = TopGraphicAt(frame.layout.ToLayout(corner));
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(&top->GetObject(), backdrop) << corner.x << "," << corner.y;
    }
  }

  Platform::ScreenFrame frame;
};

TEST_F(NoticardShapeTest, EveryStyleSitsInTheMiddleOfEveryShapeWithEveryButtonOnScreen) {
  for (const ScreenShape& s : kScreenShapes) {
    SetShape(s);
    for (const StyleCase& c : kStyles) {
      for (int buttons : {1, 3}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << (s.ads ? " with ads, " : " without ads, ") << c.name
                                        << ", " << buttons << " buttons");
        noticard->platformStyle = c.style;
        // Three buttons come with a long title and message, and the other case is a short notice
        // with its single OK button, so both a full and a nearly empty card are placed on every
        // shape.
        if (buttons == 3)
          Noticard::Show("Ask a grown-up: what is 9 + 8?", "The right answer opens a page outside Tunelet.", "17",
                         "16", "8", nullptr, nullptr, nullptr);
        else
          Noticard::Show("Try again in a moment", "The question comes back in a few seconds.");
        Step();  // a sheet's row is arranged as the dialog starts
        NoticardView& v = Only();
        ExpectPlaced(v, buttons);
        // Only where it would not fit is the card made smaller: on a landscape shape it keeps its own size.
        const float scale = v.GetObject().GetComponent<CardFit>()->scale();
        if (frame.layout.surface.x > frame.layout.surface.y) {
          EXPECT_EQ(scale, 1);
        }
        for (int k = 1; k <= 3; ++k)
          for (size_t i = 0; i < Button(v, k).ChildCount(); ++i)
            if (auto* t = Button(v, k).Child(i)->GetComponent<Platform::Text>()) {
              // Lower than the 28 asked of labels in the test of the styles, so a label may shrink
              // a little to fit its button, but no further.
              EXPECT_GE(t->fontSize, 25) << "a label shrunk past reading";
            }
        // Closed before the next combination, since Only expects a single dialog.
        v.Back();
        StepSeconds(0.25);
      }
    }
  }
}

// A tablet turned while the question is up: the card follows the new shape, and back again.
TEST_F(NoticardShapeTest, ADialogUpWhileTheScreenTurnsStaysInTheMiddle) {
  for (const StyleCase& c : kStyles) {
    SCOPED_TRACE(c.name);
    noticard->platformStyle = c.style;
    // Each style starts from the same shape, set before the dialog is shown, so the turns below
    // all happen to a dialog already up.
    SetShape({1280, 800, true});
    Noticard::Show("Ask a grown-up: what is 6 + 7?", "The right answer opens a page outside Tunelet.", "13", "1",
                   "67", nullptr, nullptr, nullptr);
    Step();
    NoticardView& v = Only();
    // The last shape is the one it started from, so a card made smaller on the way must also fit
    // properly again at the end.
    for (const ScreenShape& s : {ScreenShape{800, 1280, true}, ScreenShape{2340, 1080, false},
                                 ScreenShape{1080, 2340, true}, ScreenShape{1280, 800, true}}) {
      SCOPED_TRACE(testing::Message() << "turned to " << s.w << "x" << s.h);
      // The single frame inside SetShape is all the card gets to follow the turn before it is
      // checked.
      SetShape(s);
      ExpectPlaced(v, 3);
    }
    v.Back();
    StepSeconds(0.25);
  }
}

}  // namespace
}  // namespace Quillmark::Kit::Noticard
