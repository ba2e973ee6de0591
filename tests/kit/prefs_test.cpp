// Stored booleans over the integer settings store: 1 is true, 0 is false, anything else reads as false, and the
// default only ever stands in for a missing key.
#include "kit/prefs/prefshelper.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/headless/headless_host.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Kit::Prefs {

// The private steps, reached by the tests only.
struct PrefshelperTestAccess {
  // Takes no default, so an absent key reads as false here, and so does any key while no store is
  // attached.
  static bool GetBool(const std::string& name) { return Prefshelper::GetBool(name); }
  static void SetInt(const std::string& name, int val) { Prefshelper::SetInt(name, val); }
  static int GetInt(const std::string& name, int defaultval) { return Prefshelper::GetInt(name, defaultval); }
};

namespace {

using Access = PrefshelperTestAccess;

// The helper keeps its store in static state shared by the whole process, so the fixture attaches
// a store of its own for each test and detaches it afterwards.
class PrefsTest : public ::testing::Test {
 protected:
  // headless_ is a member and so is fully built before this body runs; its settings can be lent
  // out here.
  PrefsTest() : headless_(TUNELET_TEST_ASSETS) { Prefshelper::UseStore(&headless_.settings()); }
  // This body runs before headless_ is destroyed, so the helper lets go of the store while it
  // still exists.
  ~PrefsTest() override { Prefshelper::UseStore(nullptr); }

  // Looks into the map without going through the helper, which tells a missing key (nullopt) from
  // a stored 0.
  std::optional<int> Stored(const std::string& key) {
    auto& values = headless_.settings().values();
    auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<int>(it->second);
  }
  void Store(const std::string& key, int value) { headless_.settings().values()[key] = value; }
  size_t Writes() {
    size_t n = 0;
    // The comparison adds 1 for a settings SetInt record and 0 for any other call the host
    // recorded.
    for (const auto& r : headless_.calls().records()) n += r.service == "settings" && r.call == "SetInt";
    return n;
  }

 private:
  Platform::HeadlessHost headless_;
};

TEST_F(PrefsTest, AMissingKeyGivesTheDefault) {
  EXPECT_TRUE(Prefshelper::GetBool("absent", true));
  EXPECT_FALSE(Prefshelper::GetBool("absent", false));
  EXPECT_EQ(Access::GetInt("absent", 42), 42);
  // Falling back to a default must not save that default under the key.
  EXPECT_EQ(Stored("absent"), std::nullopt);
}

TEST_F(PrefsTest, OnlyAStoredOneReadsAsTrueWhateverTheDefault) {
  struct Case {
    int stored;
    bool reads;
  };
  // 2 and -1 are the telling rows: a test for "not zero" would read them as true.
  for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.stored);
    Store("flag", c.stored);
    EXPECT_EQ(Prefshelper::GetBool("flag", true), c.reads);
    EXPECT_EQ(Prefshelper::GetBool("flag", false), c.reads);
    EXPECT_EQ(Access::GetBool("flag"), c.reads);
    // The integer read returns 2 or -1 unchanged, so the narrowing to a boolean belongs to GetBool
    // alone.
    EXPECT_EQ(Access::GetInt("flag", 7), c.stored);
  }
}

TEST_F(PrefsTest, ABooleanIsStoredAsOneOrZero) {
  Prefshelper::SetBool("sound", true);
  EXPECT_EQ(Stored("sound"), 1);
  // The default is the opposite of what was stored, so a read that missed the key would fail.
  EXPECT_TRUE(Prefshelper::GetBool("sound", false));
  Prefshelper::SetBool("sound", false);
  EXPECT_EQ(Stored("sound"), 0);
  EXPECT_FALSE(Prefshelper::GetBool("sound", true));
}

TEST_F(PrefsTest, AStoredZeroIsAnAnswerNotAMissingKey) {
  Access::SetInt("seen", 0);
  EXPECT_EQ(Stored("seen"), 0);
  EXPECT_FALSE(Prefshelper::GetBool("seen", true));
}

TEST_F(PrefsTest, ReadingWithoutADefaultWritesNothing) {
  EXPECT_FALSE(Access::GetBool("absent"));
  EXPECT_EQ(Stored("absent"), std::nullopt);
  EXPECT_EQ(Writes(), 0u);
}

TEST_F(PrefsTest, WithoutAStoreReadsGiveDefaultsAndWritesGoNowhere) {
  Prefshelper::UseStore(nullptr);
  Prefshelper::SetBool("sound", true);
  Access::SetInt("count", 3);
  EXPECT_FALSE(Prefshelper::GetBool("sound", false));
  EXPECT_TRUE(Prefshelper::GetBool("sound", true));
  EXPECT_FALSE(Access::GetBool("sound"));
  EXPECT_EQ(Access::GetInt("count", 9), 9);
  EXPECT_EQ(Writes(), 0u);
}

// The scene lends the helper its host's settings and takes them back when it goes, so nothing reaches a freed
// store.
TEST(PrefsInTheScene, TheScenesSettingsAreUsedWhileItLivesAndNoLonger) {
  {
    Platform::HeadlessHost headless(TUNELET_TEST_ASSETS, 1, 1.0 / 64);
    // Building the scene is what attaches the store; the test makes no UseStore call itself.
    Tunelet::BuildScene(headless.host());
    Prefshelper::SetBool("grownUpsOnly", true);
    EXPECT_EQ(headless.settings().Peek("grownUpsOnly"), 1);
  }
  EXPECT_EQ(Prefshelper::store(), nullptr);
  EXPECT_TRUE(Prefshelper::GetBool("grownUpsOnly", true)) << "the default, with no store";
}

}  // namespace
}  // namespace Quillmark::Kit::Prefs
