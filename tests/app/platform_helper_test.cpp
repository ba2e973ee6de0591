// The build-settings holder: its defaults, the version text by platform and the one registered holder.
#include "app/platform_helper.hpp"

#include <cctype>
#include <string_view>

#include "support/tunelet_fixture.hpp"

namespace Quillmark::Tunelet::Testing {
namespace {

using P = PlatformHelper::Platform;

// "1.2.3", or "1.2.3 (what)" where what is a describe's letters, digits and ._+- only.
bool LooksLikeAVersion(std::string_view v) {
  // The loop reads only up to the first space. A dot counts only straight after a digit, so "1..2"
  // and ".1.2" fail inside it, while "1.2.3 (abc)" stops at i = 5 with two dots counted.
  int dots = 0;
  size_t i = 0;
  for (bool digit = false; i < v.size() && v[i] != ' '; ++i) {
    if (v[i] == '.' && digit) {
      ++dots;
      digit = false;
    } else if (std::isdigit(static_cast<unsigned char>(v[i]))) {
      digit = true;
    } else {
      return false;
    }
  }
  // The dot count is tested first because it also guards v[i - 1]: two counted dots mean i is at
  // least 4 or the text ends in a dot, so the index can't fall below zero. "1.2." is turned down
  // here for its last dot.
  if (dots != 2 || v.empty() || v[i - 1] == '.') return false;
  if (i == v.size()) return true;
  const std::string_view rest = v.substr(i);
  // The shortest suffix is four characters, as in " (x)", which rules out empty brackets.
  if (rest.size() < 4 || rest.substr(0, 2) != " (" || rest.back() != ')') return false;
  // Dropping the two opening characters and the closing bracket takes three off the length: "
  // (abc)" has six, so substr(2, 3) leaves "abc".
  for (const char c : rest.substr(2, rest.size() - 3))
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string_view("._+-").find(c) == std::string_view::npos)
      return false;
  return true;
}

class PlatformHelperTest : public TuneletTest {
 protected:
  // Dereferences without a check, so it needs the holder that the fixture's scene registers.
  PlatformHelper& Helper() { return *PlatformHelper::Instance(); }
};

// Runs on a bare host, because the fixture's scene has already set its holder to DESKTOP and given
// it a version.
TEST(PlatformHelperAlone, ANewHolderStartsOnGoogleWithNothingSet) {
  Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 1, kFrame);
  PlatformHelper* helper = nullptr;
  headless.host().scene().Load(
      [&](Platform::Scene& s) { helper = &s.CreateObject("platformHelper").AddComponent<PlatformHelper>(); });
  EXPECT_EQ(PlatformHelper::Instance(), helper);
  EXPECT_EQ(helper->platform, P::GOOGLE);
  EXPECT_TRUE(helper->setAndroidTVCompatibility);
  EXPECT_FALSE(helper->AndroidTVIsGame);
  EXPECT_EQ(helper->googleVersionCode + helper->amazonVersionCode + helper->btn1 + helper->btn2 + helper->unusedEnd,
            0);
  // Joined text is empty only if every field in it is, so one comparison covers all seven.
  EXPECT_EQ(helper->googleVersion + helper->amazonVersion + helper->tvosVersion + helper->iosVersion +
                helper->windowsVersion + helper->desktopVersion + helper->generalNotes,
            "");
  EXPECT_EQ(PlatformHelper::getVersion(), "");
}

// No scene is loaded here. Run after the test above in one process, it also needs that test's
// holder to have gone from Instance() along with its host.
TEST(PlatformHelperAlone, WithoutAHolderThereIsNoVersion) {
  Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 1, kFrame);
  EXPECT_EQ(PlatformHelper::Instance(), nullptr);
  EXPECT_EQ(PlatformHelper::getVersion(), "");
}

// Each version field gets its own text, so reading a neighbour's field fails. MAC and NOTSPECIFIED
// must stay empty even with every field filled, and so must 8 and -1, the values just outside the
// enumeration.
TEST_F(PlatformHelperTest, TheVersionIsTheSelectedPlatformsOwnField) {
  Helper().googleVersion = "1.0-g";
  Helper().amazonVersion = "1.0-a";
  Helper().tvosVersion = "1.0-tv";
  Helper().iosVersion = "1.0-ios";
  Helper().windowsVersion = "1.0-w";
  Helper().desktopVersion = "1.0-d";
  Helper().tvosBuild = Helper().iosBuild = Helper().windowsBuild = "build texts are not versions";
  const std::pair<P, const char*> cases[] = {{P::GOOGLE, "1.0-g"},        {P::AMAZON, "1.0-a"},
                                             {P::APPLETV, "1.0-tv"},      {P::IOS, "1.0-ios"},
                                             {P::WINDOWS_STORE, "1.0-w"}, {P::MAC, ""},
                                             {P::NOTSPECIFIED, ""},       {P::DESKTOP, "1.0-d"},
                                             {static_cast<P>(8), ""},     {static_cast<P>(-1), ""}};
  for (const auto& [platform, version] : cases) {
    Helper().platform = platform;
    EXPECT_EQ(PlatformHelper::getVersion(), version) << static_cast<int>(platform);
  }
}

// Pins the numbers as well as the names: inserting or reordering an enumerator would still compile
// and pass the tests that use names alone.
TEST_F(PlatformHelperTest, TheEnumerationKeepsItsValues) {
  const std::pair<P, int> cases[] = {{P::GOOGLE, 0},        {P::AMAZON, 1}, {P::APPLETV, 2},      {P::IOS, 3},
                                     {P::WINDOWS_STORE, 4}, {P::MAC, 5},    {P::NOTSPECIFIED, 6}, {P::DESKTOP, 7}};
  for (const auto& [platform, value] : cases) EXPECT_EQ(static_cast<int>(platform), value);
}

TEST_F(PlatformHelperTest, TheDesktopSceneSelectsItsOwnRowWithTheBuildsShortVersion) {
  EXPECT_EQ(Helper().platform, P::DESKTOP);
  EXPECT_EQ(PlatformHelper::getVersion(), BuildVersion());
  // The project's version, then what a checkout was built from: short enough for the panel's title.
  EXPECT_TRUE(LooksLikeAVersion(BuildVersion())) << BuildVersion();
  EXPECT_LE(std::string(BuildVersion()).size(), 48u);
}

TEST_F(PlatformHelperTest, ALaterHolderRemovesItselfAndTheFirstSurvivesALoad) {
  PlatformHelper* first = &Helper();
  first->desktopVersion = "first";
  // Kept as an ObjectRef, not a pointer, since the object is expected to be gone after the next
  // Step and the reference can still be asked whether it exists.
  const Platform::ObjectRef late = scene().CreateObject("late").AddComponent<PlatformHelper>().GetObject();
  Step();
  EXPECT_FALSE(late);
  EXPECT_EQ(PlatformHelper::Instance(), first);

  // The marker "first" tells the holders apart: had the new scene's holder taken over,
  // getVersion() would give the build's version instead.
  refs = BuildScene(host());  // a later scene with a holder of its own
  Step();
  EXPECT_EQ(PlatformHelper::Instance(), first);
  EXPECT_EQ(PlatformHelper::getVersion(), "first");
  // Instance() can't show a second holder that merely lost the registration, so the components
  // themselves are counted over the whole scene.
  int holders = 0;
  scene().ForEachObject(
      [&holders](Platform::Object& o, int) { holders += o.GetComponent<PlatformHelper>() != nullptr; });
  EXPECT_EQ(holders, 1);
}

}  // namespace
}  // namespace Quillmark::Tunelet::Testing
