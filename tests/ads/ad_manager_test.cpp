// The advertising manager: the start-up banner, its edge, the master switch, interstitials and the singleton.
#include "ads/ad_manager.hpp"
#include "platform/headless/headless_host.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

class AdsTest : public TuneletTest {
 protected:
  int64_t FrameOfFirst(const std::string& call) {
    for (const auto& r : headless().calls().records())
      if (r.service == "ads" && r.call == call) return r.frame;
    return -1;
  }
};

TEST_F(AdsTest, TheBannerIsRequestedAtTheBottomFiveSecondsAfterStart) {
  StepSeconds(5.0 - kFrame);
  EXPECT_TRUE(AdRequests().empty());
  Step();
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"ShowBanner(bottom,adaptive)"});
  EXPECT_EQ(FrameOfFirst("ShowBanner"), 5 * 64);
  StepSeconds(10);
  EXPECT_EQ(AdRequests().size(), 1u) << "once only";
}

TEST_F(AdsTest, EveryBannerRequestUsesTheConfiguredEdge) {
  AdManager::Instance()->adBannerPosition = AdManager::AdBannerPosition::top;
  StepSeconds(5);
  AdManager::ShowBannerAd();
  EXPECT_EQ(AdRequests(), (std::vector<std::string>{"ShowBanner(top,adaptive)", "ShowBanner(top,adaptive)"}));
}

TEST_F(AdsTest, TheMasterSwitchStopsBannersButNotHidingOrInterstitials) {
  AdManager::showAds = false;
  StepSeconds(6);
  AdManager::ShowBannerAd();
  AdManager::HideBannerAd();
  AdManager::ShowInterstertialAd();
  EXPECT_EQ(AdRequests(),
            (std::vector<std::string>{"HideBanner()", "IsInterstitialReady(true)", "ShowInterstitial()"}));
}

TEST_F(AdsTest, AnInterstitialThatIsNotReadyIsDropped) {
  headless().ads().interstitialReady = false;
  AdManager::ShowInterstertialAd();
  headless().ads().interstitialReady = true;
  StepSeconds(1);
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"IsInterstitialReady(false)"});
}

TEST_F(AdsTest, ASecondManagerRemovesItselfAndTheFirstSurvivesASceneLoad) {
  AdManager* first = AdManager::Instance();
  first->adBannerPosition = AdManager::AdBannerPosition::top;
  Platform::ObjectRef duplicate = scene().CreateObject("late").AddComponent<AdManager>().GetObject();
  StepSeconds(6);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(AdRequests(), std::vector<std::string>{"ShowBanner(top,adaptive)"})
      << "the duplicate scheduled nothing";

  scene().Load([](Platform::Scene& s) { s.CreateObject("adManager").AddComponent<AdManager>(); });
  StepSeconds(6);
  EXPECT_EQ(AdManager::Instance(), first);
  EXPECT_EQ(AdManager::Instance()->adBannerPosition, AdManager::AdBannerPosition::top);
  EXPECT_EQ(AdRequests().size(), 1u);
}

TEST(AdsAlone, WithoutTheStartUpBannerNothingShowsUntilAsked) {
  Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 1, kFrame);
  headless.host().scene().Load([](Platform::Scene& s) {
    s.CreateObject("adManager").AddComponent<AdManager>().showBannerAdOnStartUp = false;
  });
  for (int i = 0; i < 64 * 6; ++i) headless.StepFrame();
  EXPECT_TRUE(headless.calls().records().empty());
  AdManager::ShowBannerAd();
  ASSERT_EQ(headless.calls().records().size(), 1u);
  EXPECT_EQ(headless.calls().records()[0].call, "ShowBanner");
}

TEST(AdsAlone, NoManagerMeansNoRequests) {
  AdManager::ShowBannerAd();
  AdManager::HideBannerAd();
  AdManager::ShowInterstertialAd();
  EXPECT_EQ(AdManager::Instance(), nullptr);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
