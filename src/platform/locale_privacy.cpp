/*
 * Answers the privacy questions from the process environment and a fixed page address, with no
 * request sent. A locale name is cut down to its territory, which is looked up in the table of EEA
 * members. Both services post their answers to the shared queue instead of calling back at once,
 * so a caller never hears its answer inside its own call.
 */
#include "platform/locale_privacy.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace Quillmark::Platform {

namespace {
// The European Union's members with Iceland, Liechtenstein and Norway.
constexpr std::array<std::string_view, 30> kEEA = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI",
                                                   "FR", "GR", "HR", "HU", "IE", "IS", "IT", "LI", "LT", "LU",
                                                   "LV", "MT", "NL", "NO", "PL", "PT", "RO", "SE", "SI", "SK"};
}  // namespace

std::optional<std::string> LocaleTerritory(std::string_view locale) {
  // "de_AT.UTF-8@euro" becomes "de_AT" here, and "AT" after the underscore; "C.UTF-8" becomes "C",
  // which has none.
  locale = locale.substr(0, locale.find_first_of(".@"));
  const size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view territory = locale.substr(underscore + 1);
  if (territory.size() != 2 || !std::isalpha(static_cast<unsigned char>(territory[0])) ||
      !std::isalpha(static_cast<unsigned char>(territory[1])))
    return std::nullopt;
  std::string upper(territory);
  // The table holds capitals and InEEA compares exactly, so "de_at" has to come out as "AT".
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool InEEA(std::string_view territory) { return std::find(kEEA.begin(), kEEA.end(), territory) != kEEA.end(); }

RegionAnswer LocaleRegionService::FromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    const auto territory = LocaleTerritory(value);
    // The first variable that is not empty decides, even without a territory: LC_ALL=C with
    // LANG=de_AT gives Unknown, not InEEA.
    if (!territory) return RegionAnswer::Unknown;
    return InEEA(*territory) ? RegionAnswer::InEEA : RegionAnswer::NotInEEA;
  }
  return RegionAnswer::Unknown;
}

void LocaleRegionService::IsInEEARegion(std::function<void(RegionAnswer)> answer) {
  // The region is read now, at the call, and travels by value with the callback.
  answers_.Post([answer = std::move(answer), region = FromEnvironment()] {
    if (answer) answer(region);
  });
}

void NoAnalyticsService::FetchPrivacyUrl(std::function<void(const std::string&)> success,
                                         std::function<void(const std::string&)> failure) {
  // The page is copied into the closure, so the posted answer does not reach back into this
  // service.
  answers_.Post([page = page_, success = std::move(success), failure = std::move(failure)] {
    if (page.empty()) {
      if (failure) failure("this build collects no analytics and has no privacy page to say so");
    } else if (success) {
      success(page);
    }
  });
}

}  // namespace Quillmark::Platform
