// The grown-ups' switch for the house ads: off in one tap, on again only past the grown-up's sum, kept at once,
// and read back at the next start, where anything but a kept 1 means off.
#include "ui/ads_switch.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ads/ad_manager.hpp"
#include "platform/headless/headless_host.hpp"

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

class AdsSwitchTest : public TuneletTest {};

TEST_F(AdsSwitchTest, OffIsOneTapAndOnAgainAsksTheSum) {
  EXPECT_TRUE(AdManager::showAds) << "on by default";
  EXPECT_EQ(SpriteOf("showAdsSwitch"), "spShowAdsOn");
  Click("infoBtn");
  StepSeconds(1);
  for (const int stored : {0, 1, 0}) {
    Click("showAdsSwitch");
    if (stored == 1) {
      EXPECT_FALSE(AdManager::showAds) << "nothing changes before the right answer";
      AnswerTheSum();
    }
    EXPECT_EQ(headless().settings().Peek(AdManager::kSettingsKey), stored);
    EXPECT_EQ(AdManager::showAds, stored == 1);
    EXPECT_EQ(headless().ads().adsWanted, stored == 1) << "the service keeps a full-screen ad loaded only when on";
    EXPECT_EQ(SpriteOf("showAdsSwitch"), stored ? "spShowAdsOn" : "spShowAdsOff");
  }
  Click("exitInfoBtn");
  StepSeconds(6);
  EXPECT_FALSE(headless().ads().bannerShown) << "switched off, back at play: no banner";
  AdManager::ShowInterstertialAd();
  EXPECT_FALSE(headless().ads().interstitialShown) << "and no full-screen ad is ever ready";
}

// What a kept file says at the next start. Only a 1 turns the ads on, so a damaged value never brings back what a
// grown-up switched off; a file without the key is a first run, on.
TEST(AdsSwitchAcrossRuns, OnlyAKeptOneOrNothingKeptMeansOn) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tunelet-ads-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const struct {
    const char* file;
    bool on;
  } cases[] = {
      {"", true},                  // nothing kept yet
      {"childLock = 0\n", true},   // other choices only
      {"showAds = 1\n", true},     //
      {"showAds = 0\n", false},    //
      {"showAds = yes\n", false},  // garbled
      {"showAds = 2\n", false},    // not a switch's value
      {"showAds = \n", false},     // emptied
  };
  for (const auto& c : cases) {
    const std::filesystem::path file = dir / "settings";
    std::filesystem::remove(file);
    if (*c.file) std::ofstream(file) << c.file;
    AdManager::showAds = true;
    Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 7, kFrame);
    headless.UseSettingsFile(file);
    BuildScene(headless.host());
    headless.StepFrame();
    EXPECT_EQ(AdManager::showAds, c.on) << c.file;
    EXPECT_EQ(headless.ads().adsWanted, c.on) << c.file;
    for (int i = 0; i < 6 * 64; ++i) headless.StepFrame();
    EXPECT_EQ(headless.ads().bannerShown, c.on) << c.file;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
