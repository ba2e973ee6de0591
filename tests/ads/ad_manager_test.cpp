// The advertising manager: the start-up banner, its edge, the master switch, interstitials and the singleton.
#include "ads/ad_manager.hpp"

#include <functional>

#include "platform/headless/headless_host.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

// Drives the ad manager on a headless host and checks which requests reach the ad service, in what
// order and with which arguments. The tests on this fixture run in the full tunelet scene and step
// its clock past the start-up banner's moment; the plain tests at the end use a bare scene with
// one manager, or no manager. The ad calls are static and go through one shared instance, so a
// setting made on it shows in the requests that follow.
class AdsTest : public TuneletTest {
 protected:
  // Matches the bare call name, without its arguments; -1 means no such request was recorded.
  int64_t FrameOfFirst(const std::string& call) {
    for (const auto& r : headless().calls().records())
      if (r.service == "ads" && r.call == call) return r.frame;
    return -1;
  }
};

TEST_F(AdsTest, TheBannerIsRequestedAtTheBottomFiveSecondsAfterStart) {
  // Stops one frame short of five seconds, so the single Step below must be the frame that makes
  // the request.
  StepSeconds(5.0 - kFrame);
  EXPECT_TRUE(AdRequests().empty());
  Step();
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"ShowBanner(bottom,adaptive)"});
  // At 64 frames a second, five seconds end on frame 5 * 64 = 320.
  EXPECT_EQ(FrameOfFirst("ShowBanner"), 5 * 64);
  StepSeconds(10);
  EXPECT_EQ(AdRequests().size(), 1u) << "once only";
}

TEST_F(AdsTest, EveryBannerRequestUsesTheConfiguredEdge) {
  // Set while the start-up banner is still waiting: the edge is read when the request is made, so
  // both that banner and the direct call say top.
  AdManager::Instance()->adBannerPosition = AdManager::AdBannerPosition::top;
  StepSeconds(5);
  AdManager::ShowBannerAd();
  EXPECT_EQ(AdRequests(), (std::vector<std::string>{"ShowBanner(top,adaptive)", "ShowBanner(top,adaptive)"}));
}

TEST_F(AdsTest, TheMasterSwitchStopsBannersButNotHidingOrInterstitials) {
  AdManager::showAds = false;
  // Six seconds pass the start-up banner's moment at five, so the list below shows that it was
  // held back as well as the direct call.
  StepSeconds(6);
  AdManager::ShowBannerAd();
  AdManager::HideBannerAd();
  AdManager::ShowInterstertialAd();
  EXPECT_EQ(AdRequests(),
            (std::vector<std::string>{"HideBanner()", "IsInterstitialReady(true)", "ShowInterstitial()"}));
}

// Up, the full-screen ad is all there is: nothing beneath it hears a pointer or a key, the back key closes it
// without leaving the app, and so does a press on its close button.
TEST_F(AdsTest, TheFullScreenAdTakesEveryPointerAndKey) {
  const Platform::Vec2 closeAt{5, 5};
  // Only a press at exactly this point counts as the close button; the clicks below land elsewhere
  // and must leave the ad up.
  headless().ads().closeButtonHit = [closeAt](const Platform::InputEvent& e) { return e.position == closeAt; };
  Click("harpBtn");  // the harp asks for one at every tap
  ASSERT_TRUE(headless().ads().interstitialShown);
  // Read with the ad already up, so the harp's own tap cannot be mistaken for a change made by a
  // poke.
  const std::string status = Status();
  const struct {
    const char* what;
    std::function<void()> poke;
  } pokes[] = {
      {"a click on a key", [&] { Click("noteC1"); }},
      {"a touch on a key",
       [&] {
         Touch(1, "noteC1");
         Step();
         Lift(1);
         Step();
       }},
      {"the key for C", [&] { Key("a"), Step(); }},
      {"a click on Learn A Tune", [&] { Click("songplayBtn"); }},
      {"a click beside the close button", [&] { Click("freestyleBtn"); }},
  };
  for (const auto& p : pokes) {
    p.poke();
    EXPECT_TRUE(headless().ads().interstitialShown) << p.what;
    EXPECT_TRUE(Voices("C").empty()) << p.what;
    EXPECT_EQ(Status(), status) << p.what;
    EXPECT_FALSE(Obj("panelSongs").ShownInHierarchy()) << p.what;
  }
  Key("back");
  Step();
  EXPECT_FALSE(headless().ads().interstitialShown) << "the back key closes it";
  EXPECT_FALSE(headless().app().quitRequested()) << "and goes no further";
  Click("noteC1");
  EXPECT_EQ(Voices("C").size(), 1u) << "the keys sound again";

  Click("harpBtn");
  ASSERT_TRUE(headless().ads().interstitialShown);
  // The press alone closes the ad; no release is queued.
  Queue(Platform::InputEvent::Kind::MouseDown, closeAt);
  Step();
  EXPECT_FALSE(headless().ads().interstitialShown) << "its close button closes it";
}

TEST_F(AdsTest, AnInterstitialThatIsNotReadyIsDropped) {
  headless().ads().interstitialReady = false;
  AdManager::ShowInterstertialAd();
  // Becoming ready a moment later must not revive the request: readiness is asked once, at the
  // call, and nothing is queued.
  headless().ads().interstitialReady = true;
  StepSeconds(1);
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"IsInterstitialReady(false)"});
}

TEST_F(AdsTest, ASecondManagerRemovesItselfAndTheFirstSurvivesASceneLoad) {
  AdManager* first = AdManager::Instance();
  first->adBannerPosition = AdManager::AdBannerPosition::top;
  Platform::ObjectRef duplicate = scene().CreateObject("late").AddComponent<AdManager>().GetObject();
  // Long enough for both managers' five seconds to run out, so a banner scheduled by the duplicate
  // would show as a second request.
  StepSeconds(6);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"ShowBanner(top,adaptive)"})
      << "the duplicate scheduled nothing";

  // The new scene brings its own manager, which must give way to the first; the count stays at one
  // because the survivor does not schedule its banner again.
  scene().Load([](Platform::Scene& s) { s.CreateObject("adManager").AddComponent<AdManager>(); });
  StepSeconds(6);
  EXPECT_EQ(AdManager::Instance(), first);
  EXPECT_EQ(AdManager::Instance()->adBannerPosition, AdManager::AdBannerPosition::top);
  EXPECT_EQ(AdRequests().size(), 1u);
}

TEST(AdsAlone, WithoutTheStartUpBannerNothingShowsUntilAsked) {
  Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 1, kFrame);
  headless.host().scene().Load([](Platform::Scene& s) {
    // Switched off while the scene is loading, before any frame has run.
    s.CreateObject("adManager").AddComponent<AdManager>().showBannerAdOnStartUp = false;
  });
  const auto adCalls = [&headless] {
    std::vector<std::string> out;
    for (const Platform::CallRecord& r : headless.calls().records())
      if (r.service == "ads") out.push_back(r.call);
    return out;
  };
  // 64 * 6 = 384 frames are six seconds, one past the usual start-up moment.
  for (int i = 0; i < 64 * 6; ++i) headless.StepFrame();
  EXPECT_EQ(adCalls(), std::vector<std::string>{});
  AdManager::ShowBannerAd();
  EXPECT_EQ(adCalls(), std::vector<std::string>{"ShowBanner"});
}

// Without an instance the static calls must return quietly; no host is even built here.
TEST(AdsAlone, NoManagerMeansNoRequests) {
  AdManager::ShowBannerAd();
  AdManager::HideBannerAd();
  AdManager::ShowInterstertialAd();
  EXPECT_EQ(AdManager::Instance(), nullptr);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
