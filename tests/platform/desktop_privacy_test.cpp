// The desktop's privacy region, read from the locale: which names carry a territory and which are in the EEA.
#include "platform/desktop_privacy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quillmark::Platform {
namespace {

// Sets the process's locale variables row by row and compares the region read from them, then
// checks that two services sharing one queue hold their callbacks until it is delivered.
TEST(DesktopPrivacy, TheLocalesTerritoryDecidesTheRegion) {
  const struct {
    const char* lcAll;
    const char* lang;
    RegionAnswer answer;
  } cases[] = {
      {"de_AT.UTF-8@euro", "en_US.UTF-8", RegionAnswer::InEEA},  // LC_ALL wins
      {"", "nb_NO.UTF-8", RegionAnswer::InEEA},                  // Norway: EEA, not EU
      {"", "fr_ch", RegionAnswer::NotInEEA},                     // Switzerland, lower case
      {"", "en_GB.UTF-8", RegionAnswer::NotInEEA},
      {"", "C.UTF-8", RegionAnswer::Unknown},
      {"", "POSIX", RegionAnswer::Unknown},
      {"", "en_", RegionAnswer::Unknown},
      {"", "", RegionAnswer::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + " / " + c.lang);
    // An empty LC_ALL is still set, so those rows show it yields to LANG: "" with "nb_NO.UTF-8"
    // gives InEEA.
    setenv("LC_ALL", c.lcAll, 1);
    // A value inherited from the shell could otherwise outrank LANG.
    unsetenv("LC_MESSAGES");
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(LocaleRegionService::FromEnvironment(), c.answer);
  }
  // The environment outlives the test, so the last row's values must not reach later ones.
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

TEST(DesktopPrivacy, AnswersArriveWhenTheQueueIsDelivered) {
  // Declared before the services that are given it, so it is destroyed after them.
  AnswerQueue answers;
  LocaleRegionService region(answers);
  NoAnalyticsService analytics(answers);
  std::vector<std::string> heard;
  region.IsInEEARegion([&](RegionAnswer) { heard.push_back("region"); });
  analytics.FetchPrivacyUrl([&](const std::string&) { heard.push_back("url"); },
                            [&](const std::string&) { heard.push_back("no analytics"); });
  EXPECT_TRUE(heard.empty()) << "never inside the call that asks";
  answers.Deliver();
  // Answers come in the order asked, and the URL request ends in its second callback alone.
  EXPECT_EQ(heard, (std::vector<std::string>{"region", "no analytics"}));
}

}  // namespace
}  // namespace Quillmark::Platform
