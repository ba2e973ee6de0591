// The privacy services of a build with no network, the window's and the page's alike: the region comes from the
// locale the system (or the browser) names, and there is no analytics to opt out of, which the shipped privacy
// page's own section says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/services.hpp"

namespace Quillmark::Platform {

// The territory of a locale name such as "de_AT.UTF-8@euro" ("AT"), or nullopt when it names none ("C", "POSIX").
std::optional<std::string> LocaleTerritory(std::string_view locale);
// Whether a two-letter territory is in the European Economic Area.
bool InEEA(std::string_view territory);

// Answers from LC_ALL, else LC_MESSAGES, else LANG (the first one set), in the next frame; no territory: Unknown.
class LocaleRegionService final : public PrivacyRegionService {
 public:
  explicit LocaleRegionService(AnswerQueue& answers) : answers_(answers) {}
  void IsInEEARegion(std::function<void(RegionAnswer)> answer) override;
  static RegionAnswer FromEnvironment();

 private:
  AnswerQueue& answers_;
};

// The privacy page shipped under the assets folder, and the id of its section on analytics.
inline constexpr const char* kPrivacyPage = "pages/privacy.html";
inline constexpr const char* kAnalyticsSection = "analytics";

// Nothing is collected, so the opt-out page is the privacy page's section saying so: every fetch answers with
// `pageUrl`, in the next frame, and the panel opens it through the link gate like any link. Without an address
// the fetch fails, which the panel drops.
class NoAnalyticsService final : public AnalyticsPrivacyService {
 public:
  NoAnalyticsService(AnswerQueue& answers, std::string pageUrl) : answers_(answers), page_(std::move(pageUrl)) {}
  void FetchPrivacyUrl(std::function<void(const std::string&)> success,
                       std::function<void(const std::string&)> failure) override;

 private:
  AnswerQueue& answers_;
  std::string page_;
};

}  // namespace Quillmark::Platform
