// The desktop's privacy services: the region, read from the locale (which names carry a territory and which are
// in the EEA), and the analytics opt-out, which is the shipped privacy page's section saying nothing is kept.
#include "platform/locale_privacy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/links.hpp"

namespace Quillmark::Platform {
namespace {

TEST(LocalePrivacy, TheLocalesTerritoryDecidesTheRegion) {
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
    setenv("LC_ALL", c.lcAll, 1);
    unsetenv("LC_MESSAGES");
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(LocaleRegionService::FromEnvironment(), c.answer);
  }
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

TEST(LocalePrivacy, AnswersArriveWhenTheQueueIsDelivered) {
  AnswerQueue answers;
  LocaleRegionService region(answers);
  NoAnalyticsService analytics(answers, "file:///p.html#analytics");
  std::vector<std::string> heard;
  region.IsInEEARegion([&](RegionAnswer) { heard.push_back("region"); });
  analytics.FetchPrivacyUrl([&](const std::string& url) { heard.push_back("url " + url); },
                            [&](const std::string& why) { heard.push_back("failed " + why); });
  EXPECT_TRUE(heard.empty()) << "never inside the call that asks";
  answers.Deliver();
  EXPECT_EQ(heard, (std::vector<std::string>{"region", "url file:///p.html#analytics"}));
}

// The opt-out is the shipped privacy page at the section saying nothing is collected: an address the link gate
// opens, of the assets' own page, which has that section. With no page to point at, the fetch fails instead.
TEST(LocalePrivacy, TheAnalyticsOptOutIsThePrivacyPagesOwnSection) {
  const std::filesystem::path assets = TUNELET_TEST_ASSETS;
  const std::string page = FileUrl(assets / kPrivacyPage, kAnalyticsSection);
  EXPECT_EQ(page.substr(page.size() - std::string_view("#analytics").size()), "#analytics");
  const auto refusal = RefuseUrl(page, assets);
  EXPECT_FALSE(refusal) << *refusal;
  std::ifstream in(assets / kPrivacyPage);
  const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(html.find("id=\"analytics\""), std::string::npos) << "the page has no section for the address";

  AnswerQueue answers;
  NoAnalyticsService shipped(answers, page), none(answers, "");
  std::vector<std::string> heard;
  for (NoAnalyticsService* service : {&shipped, &none})
    service->FetchPrivacyUrl([&](const std::string& url) { heard.push_back("url " + url); },
                             [&](const std::string&) { heard.push_back("failed"); });
  answers.Deliver();
  EXPECT_EQ(heard, (std::vector<std::string>{"url " + page, "failed"}));
}

}  // namespace
}  // namespace Quillmark::Platform
