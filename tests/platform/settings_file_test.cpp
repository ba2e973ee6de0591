// The settings file: what a person can read, what a bad file turns into, and that a write cut short by a crash
// leaves the old file or the new one, never a torn one.
#include "platform/settings_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace Quillmark::Platform {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() : dir_(fs::temp_directory_path() / ("tunelet-settings-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~SettingsFileTest() override { fs::remove_all(dir_); }
  fs::path File() const { return dir_ / "tunelet" / "settings"; }
  static std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(SettingsFileTest, ChangesReachAFileAPersonCanReadAndTheNextRunReadsThem) {
  {
    SettingsFile s(File());
    EXPECT_FALSE(s.HasKey("PrivacyPrefs"));
    EXPECT_EQ(s.GetInt("PrivacyPrefs", 1), 1);
    EXPECT_FALSE(fs::exists(File())) << "nothing is written before a change";
    s.SetInt("PrivacyPrefs", 0);
    s.SetInt("volume", -7);
  }  // going away finishes the write
  const std::string text = Text(File());
  EXPECT_EQ(text.rfind("# ", 0), 0u) << "a header says what the file is";
  EXPECT_NE(text.find("\nPrivacyPrefs = 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nvolume = -7\n"), std::string::npos) << text;
  SettingsFile again(File());
  EXPECT_TRUE(again.HasKey("PrivacyPrefs"));
  EXPECT_EQ(again.GetInt("PrivacyPrefs", 1), 0);
  EXPECT_EQ(again.GetInt("volume"), -7);
  EXPECT_EQ(again.GetInt("missing"), 0);
}

TEST_F(SettingsFileTest, AFileThatCannotBeUsedReadsAsDefaultsAndIsKeptUntilAChange) {
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"garbled", "# fine\nPrivacyPrefs = 1\nthis is not a setting\n", "line 3: no '='"},
      {"truncated", "PrivacyPrefs = 1\nvolu", "line 2: cut short"},
      {"not a number", "PrivacyPrefs = yes\n", "line 1: not a whole number for PrivacyPrefs"},
      {"too big a number", "PrivacyPrefs = 99999999999\n", "line 1: not a whole number"},
      {"binary",
       std::string("PrivacyPrefs = 1\n\x7f"
                   "ELF\0\0\x01",
                   24),
       "line 2: binary data"},
      {"oversized", std::string(SettingsFile::kMaxBytes + 1, '#'), "larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(File().parent_path());
    Put(File(), c.text);
    ::testing::internal::CaptureStderr();
    {
      SettingsFile s(File());
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(File().string()), std::string::npos) << err;
      EXPECT_NE(err.find(c.reason), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_FALSE(s.HasKey("PrivacyPrefs")) << "nothing of a bad file is believed";
      EXPECT_EQ(s.GetInt("PrivacyPrefs", 1), 1);
      s.Flush();
      EXPECT_EQ(Text(File()), c.text) << "not overwritten before a setting changes";
      s.SetInt("PrivacyPrefs", 0);
    }
    EXPECT_EQ(Text(File().string() + ".unreadable"), c.text) << "what could not be read is kept aside";
    std::string error;
    const auto now = SettingsFile::Read(File(), &error);
    ASSERT_TRUE(now) << error;
    EXPECT_EQ(now->at("PrivacyPrefs"), 0);
  }
}

TEST_F(SettingsFileTest, APlaceThatCannotBeWrittenKeepsTheValuesForTheRunWithOneLine) {
  Put(dir_ / "a-file", "");
  ::testing::internal::CaptureStderr();
  {
    SettingsFile s(dir_ / "a-file" / "settings");  // its folder would be inside a plain file
    s.SetInt("PrivacyPrefs", 0);
    s.Flush();
    s.SetInt("PrivacyPrefs", 1);
    s.Flush();
    EXPECT_EQ(s.GetInt("PrivacyPrefs", 0), 1);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot save the settings to"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "said once: " << err;
}

// A writer killed at random moments, again and again: every time, the file reads whole.
TEST_F(SettingsFileTest, AWriteKilledHalfwayLeavesTheOldFileOrTheNew) {
  std::mt19937 random(7);
  for (int round = 0; round < 25; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      SettingsFile s(File());
      for (int i = 0;; ++i) {
        s.SetInt("count", i);
        s.SetInt("key" + std::to_string(i % 50), i);
        s.Flush();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::string error;
    const auto values = SettingsFile::Read(File(), &error);
    ASSERT_TRUE(values) << "round " << round << ": " << error << "\n" << Text(File());
  }
}

}  // namespace
}  // namespace Quillmark::Platform
