// The privacy panel: the stored personal-ads switch and the consent it passes on, the region check and the display
// policy, the analytics opt-out, and the small link and toggle controls.
#include "ui/panel_privacy.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "support/tunelet_fixture.hpp"
#include "ui/privacy_controls.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using Display = PanelPrivacySettings::PrivacyDisplay;
using Platform::RegionAnswer;

constexpr const char* kPage = "https://example.org/privacy";

// Its tests share the fixture's ready-made scene, which has already started. Tests about what the
// start reads from the store build their own scene instead, through `StartedWith` or `StartedOn`.
class PrivacyTest : public TuneletTest {
 protected:
  PanelPrivacy& Panel() { return *refs.panelPrivacy; }
  PanelPrivacySettings& Settings() { return *refs.panelPrivacySettings; }
  bool PanelShown() { return Obj("panelPrivacy").shown(); }
  // Answers the grown-up's question right, if it is being asked.
  void AnswerTheGrownUpsQuestion() {
    // With no dialog up the loop does nothing, and a dialog without the right answer's button is
    // passed over, so this may be called whether or not a question is expected.
    for (Kit::Noticard::NoticardView* dialog : Dialogs())
      if (Platform::Object* right = DialogButton(dialog, RightAnswer(dialog))) ClickAt(*right);
  }
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    // The app log holds other calls too. `rfind` with position 0 matches at the very start of the
    // text, so this keeps just the opened addresses.
    for (const std::string& call : Calls("app"))
      if (call.rfind("OpenURL(", 0) == 0) out.push_back(call);
    return out;
  }
};

// The scene on a host whose store already holds `stored` (nullopt: nothing), after its first frame.
struct StartedWith {
  // The value must be in the store before the scene is built and takes its first frame, because
  // the panel reads its switch at the start.
  explicit StartedWith(std::optional<int> stored) : headless(TUNELET_TEST_ASSETS, 7, kFrame) {
    if (stored) headless.settings().values()[PanelPrivacy::kPrefsKey] = *stored;
    refs = BuildScene(headless.host());
    headless.StepFrame();
  }
  // The host is declared before the references: it is constructed first, and on the way out the
  // references go before the host their scene was built on.
  Platform::HeadlessHost headless;
  SceneRefs refs;
};

TEST(PrivacyStart, TheStoredSwitchDecidesConsentAndThePicture) {
  const struct {
    std::optional<int> stored;
    bool on;
  } cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
  // Nothing stored counts as on, and of the stored numbers 1 alone does. Values such as 2 and -1
  // are read as off, so an unexpected number gives no consent.
  for (const auto& c : cases) {
    const std::string what = c.stored ? "stored " + std::to_string(*c.stored) : "nothing stored";
    StartedWith run(c.stored);
    EXPECT_EQ(PanelPrivacy::personalADSOn, c.on) << what;
    EXPECT_EQ(run.headless.ads().consent, c.on) << what << ": consent applied at start";
    EXPECT_FALSE(run.refs.panelPrivacy->panelPrivacy->shown()) << what << ": hidden by its start";
    // The policy is set so that `Open` brings up the panel itself, and the picture can be checked
    // against the switch that was read.
    run.refs.panelPrivacySettings->privacyDisplay = Display::AlwaysShowFullPanel;
    run.refs.panelPrivacy->Open();
    EXPECT_EQ(run.refs.panelPrivacy->imgToggleADS->SpriteName(), c.on ? "spPersonalAdsOn" : "spPersonalADSOff")
        << what;
    // The key is there afterwards just when it was there before: neither the start nor opening the
    // panel writes the default into an empty store.
    EXPECT_EQ(run.headless.settings().values().count(PanelPrivacy::kPrefsKey), c.stored.has_value())
        << what << ": reading writes nothing";
  }
}

TEST_F(PrivacyTest, StartAsksTheRegionOnceAndHearsItsAnswerInTheNextFrame) {
  EXPECT_EQ(Calls("region"), std::vector<std::string>{"IsInEEARegion()"});
  EXPECT_EQ(Panel().inEEA, PanelPrivacy::InEEA::Unknown);
  // Giving the answer merely queues it; the panel's state changes when the next frame delivers it.
  headless().region().Answer(RegionAnswer::InEEA);
  EXPECT_EQ(Panel().inEEA, PanelPrivacy::InEEA::Unknown) << "not before the next frame";
  Step();
  EXPECT_EQ(Panel().inEEA, PanelPrivacy::InEEA::InEEA);
  StepSeconds(1);
  EXPECT_EQ(Calls("region").size(), 1u);
}

// Open by each display policy and each state of the region check: the full panel or the policy page.
TEST(PrivacyOpen, ThePolicyAndTheRegionDecideBetweenPanelAndPage) {
  const std::optional<RegionAnswer> noAnswer;
  const struct {
    Display display;
    std::optional<RegionAnswer> region;
    // Whether the panel is expected; otherwise it is the page. Under the region policy only a
    // definite yes shows the panel: a no, an unknown region and no answer yet all lead to the
    // page.
    bool panel;
  } cases[] = {
      {Display::AlwaysShowFullPanel, noAnswer, true},
      {Display::AlwaysShowFullPanel, RegionAnswer::NotInEEA, true},
      {Display::FullPanelInEEAUseWebLinkIfNotInEEA, RegionAnswer::InEEA, true},
      {Display::FullPanelInEEAUseWebLinkIfNotInEEA, RegionAnswer::NotInEEA, false},
      {Display::FullPanelInEEAUseWebLinkIfNotInEEA, RegionAnswer::Unknown, false},
      {Display::FullPanelInEEAUseWebLinkIfNotInEEA, noAnswer, false},
      {Display::AlwaysWebLink, RegionAnswer::InEEA, false},
      {Display::AlwaysWebLink, noAnswer, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(PrivacyDisplayName(c.display)) + ", region " +
                             (c.region ? std::to_string(static_cast<int>(*c.region)) : "unanswered");
    // A host and scene for each case, so that a region answer given in one cannot reach the next.
    StartedWith run(std::nullopt);
    int opened = 0;
    // The hook is static and outlives the scene, while it refers to the local `opened`. It is
    // therefore emptied at the end of each case.
    PanelPrivacy::OnPanelOpened = [&opened] { ++opened; };
    run.refs.panelPrivacySettings->privacyDisplay = c.display;
    run.refs.panelPrivacySettings->privacyWebLink = kPage;
    if (c.region) {
      run.headless.region().Answer(*c.region);
      run.headless.StepFrame();
    }
    run.refs.panelPrivacy->Open();
    // The question to the grown-up is looked for after this frame, as a child of the dialog host.
    run.headless.StepFrame();
    EXPECT_EQ(run.refs.panelPrivacy->panelPrivacy->shown(), c.panel) << what;
    EXPECT_EQ(opened, c.panel ? 1 : 0) << what;
    // The page waits for the grown-up's answer; the panel asks nothing.
    const auto* host = Kit::Noticard::Noticard::Instance();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetObject().ChildCount(), c.panel ? 0u : 1u) << what;
    PanelPrivacy::OnPanelOpened = nullptr;
  }
}

TEST_F(PrivacyTest, ThePagePathOpensTheWebLinkOnceTheGrownUpAnswers) {
  Settings().privacyDisplay = Display::AlwaysWebLink;
  Settings().privacyWebLink = kPage;
  Panel().Open();
  Step();
  AnswerTheGrownUpsQuestion();
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string("OpenURL(") + kPage + ")"});
  EXPECT_FALSE(PanelShown());
}

TEST_F(PrivacyTest, AnEmptyWebLinkOpensNothingAndAsksNothing) {
  // The region has not been answered in this test, so the second policy takes the page path as
  // well, and both meet the empty address.
  for (Display display : {Display::AlwaysWebLink, Display::FullPanelInEEAUseWebLinkIfNotInEEA}) {
    Settings().privacyDisplay = display;
    Settings().privacyWebLink = "";
    Panel().Open();
    Step();
    EXPECT_TRUE(Dialogs().empty()) << PrivacyDisplayName(display);
    EXPECT_TRUE(Opened().empty()) << PrivacyDisplayName(display);
  }
}

TEST_F(PrivacyTest, TheOpenHookFiresWhileHiddenAndTheCloseHookOnceHidden) {
  std::vector<bool> shownAtHook;
  PanelPrivacy::OnPanelOpened = [&] { shownAtHook.push_back(PanelShown()); };
  PanelPrivacy::OnPanelClosed = [&] { shownAtHook.push_back(PanelShown()); };
  Settings().privacyDisplay = Display::AlwaysShowFullPanel;
  Panel().Open();
  EXPECT_TRUE(PanelShown());
  Panel().Close();
  EXPECT_FALSE(PanelShown());
  // Two falses give the order: the open hook runs before the panel is shown, and the close hook
  // after it has been hidden.
  EXPECT_EQ(shownAtHook, (std::vector<bool>{false, false}));
}

TEST_F(PrivacyTest, ToggleTwiceThenCloseStoresOnAgainAfterRevokingAndGranting) {
  ASSERT_TRUE(PanelPrivacy::personalADSOn);
  Settings().privacyDisplay = Display::AlwaysShowFullPanel;
  Panel().Open();
  Click("TargetADSToggle");
  EXPECT_EQ(SpriteOf("TargetADSToggle"), "spPersonalADSOff");
  Click("TargetADSToggle");
  EXPECT_EQ(SpriteOf("TargetADSToggle"), "spPersonalAdsOn");
  Click("closePrivacyBtn");
  EXPECT_FALSE(PanelShown());
  // The switch starts on, so the two toggles revoke consent and grant it again. Closing passes on
  // no further consent; it only stores the value.
  EXPECT_EQ(Consents(), (std::vector<bool>{true, false, true})) << "start, then each toggle";
  EXPECT_EQ(headless().settings().values().at(PanelPrivacy::kPrefsKey), 1);
  EXPECT_TRUE(Dialogs().empty()) << "the panel's own controls ask no grown-up";
}

// Every toggle is stored at once, so leaving the app without Close keeps the choice.
TEST_F(PrivacyTest, EachToggleIsStoredAndCloseStoresEvenWithoutAChange) {
  std::vector<std::string> writes;
  const auto stored = [&] {
    // The list is rebuilt from the whole log on each call, so it grows from one write after the
    // first toggle to three after the second toggle and the close.
    writes.clear();
    for (const std::string& call : Calls("settings"))
      if (call.rfind("SetInt(", 0) == 0) writes.push_back(call);
    return writes;
  };
  Panel().TogglePersonalADS();
  EXPECT_EQ(stored(), std::vector<std::string>{"SetInt(PrivacyPrefs,0)"});
  Panel().TogglePersonalADS();
  Panel().Close();
  EXPECT_EQ(stored(), (std::vector<std::string>{"SetInt(PrivacyPrefs,0)", "SetInt(PrivacyPrefs,1)",
                                                "SetInt(PrivacyPrefs,1)"}));
}

// The scene on a host that keeps its settings in `file`, after its first frame.
struct StartedOn {
  explicit StartedOn(const std::filesystem::path& file) : headless(TUNELET_TEST_ASSETS, 7, kFrame) {
    // The file must be in place before the scene is built, or the panel would start from an empty
    // store.
    headless.UseSettingsFile(file);
    refs = BuildScene(headless.host());
    headless.StepFrame();
  }
  // Opens the full panel, whatever the region says.
  void OpenThePanel() {
    refs.panelPrivacySettings->privacyDisplay = Display::AlwaysShowFullPanel;
    refs.panelPrivacy->Open();
  }
  Platform::HeadlessHost headless;
  SceneRefs refs;
};

TEST(PrivacyAcrossRuns, ASwitchTurnedOffAndLeftByTheBackKeyIsOffNextTime) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tunelet-privacy-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "settings";
  {
    // The inner block ends the first run, host and all, before the second one opens the same file.
    StartedOn first(file);
    first.OpenThePanel();
    first.refs.panelPrivacy->TogglePersonalADS();
    Platform::InputEvent back;
    back.kind = Platform::InputEvent::Kind::KeyDown;
    // The back key arrives as "escape" and quits the app. The panel is never closed here, so the
    // toggle alone must have stored the choice.
    back.key = "escape";
    first.headless.host().QueueEvent(back);
    first.headless.StepFrame();
    ASSERT_TRUE(first.headless.app().quitRequested());
  }
  StartedOn second(file);
  EXPECT_FALSE(PanelPrivacy::personalADSOn);
  EXPECT_EQ(second.headless.ads().consent, false) << "consent revoked from the start";
  second.OpenThePanel();
  EXPECT_EQ(second.refs.panelPrivacy->imgToggleADS->SpriteName(), "spPersonalADSOff");
  std::filesystem::remove_all(dir);
}

// Two copies of the app on one settings file (two windows, two people on one account). The copy that started
// before the grown-up's choice shows that choice when its panel opens, so its Close keeps it, and its consent
// follows it. Two processes, because the switch is one per process.
TEST(PrivacyAcrossCopies, TheOtherCopysPanelShowsTheStoredChoiceAndItsCloseKeepsIt) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tunelet-copies-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "settings";
  int chosen[2];
  // The pipe carries no data. It is a signal: the child's read returns once every writing end has
  // been closed.
  ASSERT_EQ(pipe(chosen), 0);
  const pid_t other = fork();
  if (other == 0) {
    // The child has inherited a writing end of its own. Left open, it would keep the read below
    // from ever reaching the end of the pipe.
    close(chosen[1]);
    StartedOn copy(file);
    // The child reports through its exit code, a different number for each check, and leaves by
    // `_exit` so that it does not run the rest of the test program or its exit handlers.
    if (!PanelPrivacy::personalADSOn) _exit(2);  // on, as nothing was stored at its start
    char byte;
    // A result of 0 is the end of the pipe, reached when the parent closes its end. A byte or an
    // error would be something else and stops the child.
    if (read(chosen[0], &byte, 1) != 0) _exit(3);  // the grown-up has chosen in the first copy
    copy.OpenThePanel();
    if (copy.refs.panelPrivacy->imgToggleADS->SpriteName() != "spPersonalADSOff") _exit(4);
    if (copy.headless.ads().consent != false) _exit(5);
    // Closing stores whatever switch this copy holds. Had opening the panel not taken over the
    // stored choice, this would write "on" back over it.
    copy.refs.panelPrivacy->Close();
    copy.headless.settingsFile()->Flush();
    _exit(0);
  }
  close(chosen[0]);
  {
    StartedOn first(file);
    first.OpenThePanel();
    first.refs.panelPrivacy->TogglePersonalADS();
    first.refs.panelPrivacy->Close();
    // The choice must be in the file before the parent closes the pipe, because the child opens
    // its panel as soon as that happens.
    first.headless.settingsFile()->Flush();
  }
  close(chosen[1]);
  int status = 0;
  // Waiting for the child also makes sure that its own writes are finished before the file is read
  // below.
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the other copy stopped at check " << WEXITSTATUS(status);
  // Read straight from the file, not from either copy's memory: 0 shows that the other copy's
  // close has kept the choice.
  EXPECT_EQ(Platform::SettingsFile::Read(file).values.at(PanelPrivacy::kPrefsKey), 0) << "still off";
  std::filesystem::remove_all(dir);
}

TEST_F(PrivacyTest, TheAnalyticsAddressOpensAfterTheGrownUpAndAFailureIsSilent) {
  Panel().Open();  // the desktop's policy: the full panel
  // The answer is laid ready before the click. With a failure there is no address, so neither a
  // question nor a page may follow.
  headless().analytics().NextAnswer(false, "offline");
  Click("VantorAnalytics");
  Step();
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_TRUE(Opened().empty());

  headless().analytics().NextAnswer(true, "https://example.org/opt-out");
  Panel().ConfigureVantorAnalytics();
  EXPECT_TRUE(Dialogs().empty()) << "the address comes in the next frame";
  // One step for the address to arrive and one more for the question it leads to; only then can
  // the question be answered.
  Step(2);
  AnswerTheGrownUpsQuestion();
  EXPECT_EQ(Opened(), std::vector<std::string>{"OpenURL(https://example.org/opt-out)"});
  // Two calls for two requests: the failed one does not keep the service from being asked again.
  EXPECT_EQ(Calls("analytics").size(), 2u);
}

TEST_F(PrivacyTest, ARegionAnswerForAPanelThatIsGoneIsDropped) {
  // The region was asked for at the start and its answer is still outstanding. The panel goes
  // first, so the answer arrives with nobody to receive it.
  scene().Destroy(&Obj("panelPrivacy"));
  Step();
  ASSERT_FALSE(refs.panelPrivacy);
  headless().region().Answer(RegionAnswer::InEEA);
  Step(2);
  EXPECT_FALSE(headless().app().quitRequested()) << "the app runs on";
}

TEST_F(PrivacyTest, AMissingReferenceStopsAtTheStepThatNeedsIt) {
  int closed = 0;
  PanelPrivacy::OnPanelClosed = [&closed] { ++closed; };
  Panel().panelPrivacySettings = {};
  Panel().Open();
  EXPECT_FALSE(PanelShown()) << "no policy, nothing opens";

  Panel().panelPrivacy = {};
  Panel().Close();
  // `Close` stores the switch, hides the panel and then calls the hook. With no panel to hide, the
  // 1 is already written, and the hook is not reached.
  EXPECT_EQ(headless().settings().values().at(PanelPrivacy::kPrefsKey), 1) << "stored before the step that stops";
  EXPECT_EQ(closed, 0);

  Panel().imgToggleADS = {};
  // The switch was on, so this one toggle turns it off. The picture is missing, but the consent
  // must still change.
  Panel().TogglePersonalADS();
  EXPECT_EQ(Consents().back(), false) << "no picture, consent still follows";
}

// The policy link of the panel, as the scene sets it up for the desktop.
TEST_F(PrivacyTest, TheDesktopShowsThePanelAndLinksItsOwnPolicyPage) {
  EXPECT_EQ(Settings().privacyDisplay, Display::AlwaysShowFullPanel);
  const std::string page = Settings().privacyWebLink;
  EXPECT_EQ(page, PrivacyPageUrl(host().resources().root()));
  EXPECT_EQ(page.rfind("file:///", 0), 0u) << page;
  EXPECT_TRUE(std::filesystem::is_regular_file(page.substr(std::string("file://").size()))) << page;
  Panel().Open();
  Click("privacyPolicyLink");
  AnswerTheGrownUpsQuestion();
  EXPECT_EQ(Opened(), std::vector<std::string>{"OpenURL(" + page + ")"});
}

TEST_F(PrivacyTest, APolicyLinkOpensItsAddressAndAnEmptyOneNothing) {
  auto& link = scene().CreateObject("link").AddComponent<PrivacyPolicyLink>();
  link.FireLink();
  Step();
  EXPECT_TRUE(Dialogs().empty()) << "empty";
  link.httpLink = kPage;
  link.FireLink();
  Step();
  AnswerTheGrownUpsQuestion();
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string("OpenURL(") + kPage + ")"});
}

TEST_F(PrivacyTest, AnAddressLabelOpensTheTextItShowsNow) {
  Platform::Object& o = scene().CreateObject("address");
  auto& label = o.AddComponent<Platform::Text>();
  auto& click = o.AddComponent<URLClick>();
  label.text = "https://example.org/first";
  // The second text is set before the click. Opening the first address would mean the label had
  // been read too early.
  label.text = "https://example.org/shown";
  click.Click();
  Step();
  AnswerTheGrownUpsQuestion();
  EXPECT_EQ(Opened(), std::vector<std::string>{"OpenURL(https://example.org/shown)"});
}

TEST_F(PrivacyTest, AToggleButtonShowsItsStateAndTellsTheNewOne) {
  Platform::Object& o = scene().CreateObject("toggle");
  o.AddComponent<Platform::Image>();
  auto& toggle = o.AddComponent<ButtonToggle>();
  toggle.imageOn = std::make_shared<Platform::Sprite>(Platform::Sprite{"on", ""});
  toggle.imageOff = std::make_shared<Platform::Sprite>(Platform::Sprite{"off", ""});
  // The picture is set by the button's start, which has not run until this step.
  Step();  // its start shows the state
  EXPECT_EQ(SpriteOf("toggle"), "on");
  std::vector<bool> told;
  // The callback is given the state after the change: the button starts on, so the first toggle
  // reports false.
  toggle.onToggle = [&told](bool on) { told.push_back(on); };
  toggle.Toggle();
  EXPECT_EQ(SpriteOf("toggle"), "off");
  // Without a callback the button must still change its state and picture. The list keeps its
  // single entry, although the button is on again.
  toggle.onToggle = nullptr;
  toggle.Toggle();
  EXPECT_EQ(SpriteOf("toggle"), "on");
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_TRUE(toggle.isON);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
