// The information panel: the info button slides it in with the version in its title and the banner hidden; its
// exit slides it out and asks for the banner again; its privacy button opens the privacy panel over it.
#include "ui/panel_info.hpp"

#include "app/platform_helper.hpp"
#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

// The helpers look everything up through `refs` and the scene on each call and keep nothing, so
// once a test assigns a newly built scene to `refs`, as the last test does, they read the new
// panel.
class InfoTest : public TuneletTest {
 protected:
  UI::PanelInfo& Info() { return *refs.panelInfo; }
  Platform::Animator& Slide() { return *Info().animator; }
  std::string Title() { return Info().textTitle->text; }
  // A running total of the one-shot sounds played on the shared effects source. A test that has
  // already made sounds must compare two readings, as the missing-reference cases do.
  size_t Clicks() { return Obj("audioEffects").GetComponent<Platform::AudioSource>()->PlayingOnceCount(); }
  bool In() { return Slide().state() == "in"; }
};

TEST_F(InfoTest, TapInThenExitHidesTheBannerWhileInAndAsksForItAgain) {
  StepSeconds(6);  // the start-up banner is up
  ASSERT_EQ(AdRequests(), std::vector<std::string>{"ShowBanner(bottom,adaptive)"});
  ASSERT_FALSE(In());
  // The waiting place is read before the first slide, so that the exit can be checked against it
  // at the end.
  const Platform::Rect out = Obj("panelInfo").WorldRect();

  Click("infoBtn");
  EXPECT_TRUE(In());
  EXPECT_FLOAT_EQ(Slide().speed, 1.5f);
  // Comparing the whole map checks both flags at once: setting SlideIn while leaving SlideOut from
  // an earlier exit still set would fail here.
  EXPECT_EQ(Slide().flags(), (std::map<std::string, bool>{{"SlideIn", true}, {"SlideOut", false}}));
  EXPECT_EQ(AdRequests().back(), "HideBanner()");
  EXPECT_EQ(Clicks(), 1u);
  EXPECT_EQ(Obj("panelInfo").WorldRect(), (Platform::Rect{0, 110, 1280, 690})) << "over the play surface";

  Click("exitInfoBtn");
  EXPECT_FALSE(In());
  EXPECT_FLOAT_EQ(Slide().speed, 1.0f);
  EXPECT_EQ(Slide().flags(), (std::map<std::string, bool>{{"SlideIn", false}, {"SlideOut", true}}));
  EXPECT_EQ(AdRequests(), (std::vector<std::string>{"ShowBanner(bottom,adaptive)", "HideBanner()",
                                                    "ShowBanner(bottom,adaptive)"}));
  EXPECT_EQ(Clicks(), 2u);
  EXPECT_EQ(Obj("panelInfo").WorldRect(), out) << "back where it waits";
}

// Opened before the start-up banner is due: the banner waits for the exit instead of coming up under the panel.
TEST_F(InfoTest, TheStartUpBannerNeverComesUpUnderTheOpenPanel) {
  // The panel opens at two seconds and the wait below takes the clock to seven, past the six
  // seconds after which the first test finds the start-up banner up. The one request so far must
  // be the hide.
  StepSeconds(2);
  Click("infoBtn");
  StepSeconds(5);
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"HideBanner()"});
  Click("exitInfoBtn");
  EXPECT_EQ(AdRequests(), (std::vector<std::string>{"HideBanner()", "ShowBanner(bottom,adaptive)"}));
  // Five more seconds show that the exit's request is the single one: the held-back start-up
  // banner does not follow it with a second.
  StepSeconds(5);
  EXPECT_EQ(AdRequests().size(), 2u);
}

// `SlideIn()` is called directly for each platform, which shows that the title is put together
// anew at each slide-in from what the helper holds at that moment.
TEST_F(InfoTest, TheTitleShowsTheSelectedPlatformsVersion) {
  using P = PlatformHelper::Platform;
  PlatformHelper& helper = *PlatformHelper::Instance();
  helper.googleVersion = "g1";
  helper.amazonVersion = "a2";
  helper.tvosVersion = "9.1";
  helper.iosVersion = "i4";
  helper.windowsVersion = "w5";
  helper.desktopVersion = "d7";
  // MAC, NOTSPECIFIED and the value 42, which has no name here, have no version to show, so their
  // title is the bare prefix with its trailing space.
  const std::pair<P, const char*> cases[] = {
      {P::GOOGLE, "Version g1"},     {P::AMAZON, "Version a2"},        {P::APPLETV, "Version 9.1"},
      {P::IOS, "Version i4"},        {P::WINDOWS_STORE, "Version w5"}, {P::MAC, "Version "},
      {P::NOTSPECIFIED, "Version "}, {P::DESKTOP, "Version d7"},       {static_cast<P>(42), "Version "}};
  for (const auto& [platform, title] : cases) {
    helper.platform = platform;
    Info().SlideIn();
    EXPECT_EQ(Title(), title) << static_cast<int>(platform);
  }
}

TEST_F(InfoTest, TheDesktopBuildShowsTheVersionItWasBuiltAs) {
  EXPECT_EQ(PlatformHelper::Instance()->platform, PlatformHelper::Platform::DESKTOP);
  Click("infoBtn");
  EXPECT_EQ(Title(), std::string("Version ") + BuildVersion());
}

TEST_F(InfoTest, WithoutAHolderTheTitleIsBareAndTheRestStillRuns) {
  // The helper is checked for after a step, so that the destruction has taken effect before the
  // button is clicked.
  scene().Destroy(&PlatformHelper::Instance()->GetObject());
  Step();
  ASSERT_EQ(PlatformHelper::Instance(), nullptr);
  Click("infoBtn");
  EXPECT_EQ(Title(), "Version ");
  EXPECT_TRUE(In());
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"HideBanner()"});
}

// Neither direction checks whether the panel is already there. Two slides in send two hides and
// two slides out send two shows, which makes the four requests at the end.
TEST_F(InfoTest, SlidingInAgainRepeatsTheSettingsAndTheBannerCall) {
  Click("infoBtn");
  Click("infoBtn");
  EXPECT_TRUE(In());
  EXPECT_EQ(AdRequests(), (std::vector<std::string>{"HideBanner()", "HideBanner()"}));
  Info().SlideOut();
  Info().SlideOut();
  EXPECT_FALSE(In());
  EXPECT_EQ(AdRequests().size(), 4u);
}

// The switch holds back the show requests but not the hide. The six seconds afterwards also cover
// the time at which the start-up banner would have come up.
TEST_F(InfoTest, ExitWithTheAdsSwitchedOffBringsNoBannerBack) {
  AdManager::showAds = false;
  Click("infoBtn");
  Click("exitInfoBtn");
  StepSeconds(6);
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"HideBanner()"});
}

TEST_F(InfoTest, TheInfoButtonLeavesWhateverPlaysPlaying) {
  Click("randomplayBtn");
  Click("infoBtn");
  EXPECT_TRUE(In());
  EXPECT_EQ(refs.topPanel->gameMode, UI::TopPanel::GameMode::Random);
  EXPECT_EQ(Status(), "Random Play");
  StepSeconds(3);
  EXPECT_FALSE(Voices().empty()) << "random play goes on under the panel";
}

TEST_F(InfoTest, WhileInItCoversTheKeysAndOnceOutTheyPlayAgain) {
  Click("infoBtn");
  // This click lands where the key is, and the panel lying over it receives it, so no voice
  // starts. The same click after the exit reaches the key.
  Click("noteE");
  EXPECT_TRUE(Voices().empty()) << "the panel takes the touch";
  Click("exitInfoBtn");
  Click("noteE");
  EXPECT_EQ(Voices("E").size(), 1u);
}

TEST_F(InfoTest, ThePrivacyButtonOpensThePanelOverTheInfoPanel) {
  Click("infoBtn");
  Click("privacyBtn");
  EXPECT_TRUE(Obj("panelPrivacy").shown());
  EXPECT_TRUE(In()) << "the information panel stays in";
  // The one sound counted is the info button's from two lines up, so the privacy button has added
  // none.
  EXPECT_EQ(Clicks(), 1u) << "no sound of its own";
  Click("closePrivacyBtn");
  EXPECT_FALSE(Obj("panelPrivacy").shown());
  EXPECT_TRUE(In());
}

TEST_F(InfoTest, ThePrivacyButtonWithTheWebLinkPolicyOpensThePageOnly) {
  refs.panelPrivacySettings->privacyDisplay = PanelPrivacySettings::PrivacyDisplay::AlwaysWebLink;
  refs.panelPrivacySettings->privacyWebLink = "https://example.org/privacy";
  Click("infoBtn");
  Click("privacyBtn");
  // The page is opened after a question to a grown-up, so each dialog showing is given its right
  // answer before the call is looked for.
  for (Kit::Noticard::NoticardView* dialog : Dialogs()) ClickAt(*DialogButton(dialog, RightAnswer(dialog)));
  EXPECT_EQ(Calls("app").back(), "OpenURL(https://example.org/privacy)");
  EXPECT_FALSE(Obj("panelPrivacy").shown());
  EXPECT_TRUE(In());
}

// The cases follow the order in which the tap works: click sound, animator, title, banner. Without
// the sound player nothing happens; without the animator the click has sounded but nothing slides;
// without the title the panel is in, yet the banner call after it is not reached.
TEST_F(InfoTest, AMissingReferenceStopsAtTheStepThatNeedsIt) {
  const struct {
    const char* what;
    void (*cut)(SceneRefs&);
    bool in;
    size_t clicks;
    bool titled;
    bool bannerHidden;
  } cases[] = {
      {"mode bar's sound player", [](SceneRefs& r) { r.topPanel->audioEffects = {}; }, false, 0, false, false},
      {"mode bar's panel", [](SceneRefs& r) { r.topPanel->panelInfo = {}; }, false, 1, false, false},
      {"animator", [](SceneRefs& r) { r.panelInfo->animator = {}; }, false, 1, false, false},
      {"title", [](SceneRefs& r) { r.panelInfo->textTitle = {}; }, true, 1, false, false},
  };
  // Each case on a freshly loaded scene (the singletons carry over, as they would).
  for (const auto& c : cases) {
    // Building the scene makes calls of its own, so the log is cleared after the first step. The
    // banner check below then sees the tap's requests alone.
    SceneRefs fresh = BuildScene(host());
    Step();
    headless().calls().Clear();
    // The sounds are counted as a difference, so that whatever the source has already played does
    // not enter into the case.
    const size_t clicksBefore = Clicks();
    c.cut(fresh);
    fresh.topPanel->TapInfoPanel();
    EXPECT_EQ(fresh.panelInfo->animator ? fresh.panelInfo->animator->state() == "in" : false, c.in) << c.what;
    EXPECT_EQ(Clicks() - clicksBefore, c.clicks) << c.what;
    // The label is found by its path because the last case has emptied the panel's own reference
    // to it. Its text before a slide-in is the bare "Version ", so that text means no title was
    // set.
    const Platform::Text* title = scene().Find("panelsCanvas/panelInfo/textTitle")->GetComponent<Platform::Text>();
    EXPECT_EQ(title->text != "Version ", c.titled) << c.what;
    EXPECT_EQ(!AdRequests().empty(), c.bannerHidden) << c.what;
  }
  // This scene goes into `refs` itself, because `In()` and the other helpers read through it.
  refs = BuildScene(host());
  Step();
  // The info panel and the mode bar each have their own reference to the sound player. With this
  // one cut the tap still slides the panel in, and the exit is what stops.
  refs.panelInfo->audioEffects = {};
  refs.topPanel->TapInfoPanel();
  refs.panelInfo->Exit();
  EXPECT_TRUE(In()) << "an exit without its sound player stops before sliding out";
  refs.panelInfo->panelPrivacy = {};
  refs.panelInfo->ShowPrivacy();
  EXPECT_FALSE(Obj("panelPrivacy").shown());
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
