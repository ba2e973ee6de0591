// The settings file: what a person can read, what a bad file or a bad line turns into, that two copies of the app
// never undo each other, and that a write cut short by a crash leaves the old file or the new one, never a torn
// one.
#include "platform/settings_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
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

// What each kind of stored file makes of the grown-up's two choices. Personal ads are on only where the file
// says 1 or says nothing at all (a first run); a bad line costs only itself.
TEST_F(SettingsFileTest, EachFileGivesTheChoicesItSaysAndABadLineCostsOnlyItself) {
  enum Kind { Lines, Folder, Fifo, Oversized };
  const struct {
    const char* name;
    Kind kind;
    std::string text;
    bool adsOn;
    int lock;
    int lines;  // told on stderr
    const char* said;
  } cases[] = {
      {"first run", Lines, "", true, 0, 0, ""},
      {"off and locked", Lines, "PrivacyPrefs = 0\nchildLock = 1\n", false, 1, 0, ""},
      {"byte-order mark", Lines, "\xEF\xBB\xBFPrivacyPrefs = 0\nchildLock = 1\n", false, 1, 0, ""},
      {"comments after values", Lines, "PrivacyPrefs = 0 # chosen\nchildLock = 1\t#\n", false, 1, 0, ""},
      {"signed", Lines, "PrivacyPrefs = +0\nchildLock = +1\n", false, 1, 0, ""},
      {"a stray line", Lines, "# mine\n== ==\nPrivacyPrefs = 0\nchildLock = 1\n", false, 1, 1, ":2: not a key"},
      {"binary line", Lines, std::string("x\0y\nPrivacyPrefs = 0\nchildLock = 1\n", 35), false, 1, 1, ":1: binary"},
      {"stored 1", Lines, "PrivacyPrefs = 1\n", true, 0, 0, ""},
      {"stored 2", Lines, "PrivacyPrefs = 2\n", false, 0, 0, ""},
      {"letters", Lines, "PrivacyPrefs = abc\nchildLock = 1\n", false, 1, 1, ":1: 'abc' is not a whole number"},
      {"a fraction", Lines, "PrivacyPrefs = 1.5\n", false, 0, 1, ":1: '1.5'"},
      {"out of range", Lines, "PrivacyPrefs = 99999999999\n", false, 0, 1, ":1: '99999999999'"},
      {"no value", Lines, "PrivacyPrefs =\n", false, 0, 1, ":1: '' is not"},
      {"no '='", Lines, "childLock = 1\nPrivacyPrefs 1\n", false, 1, 1, ":2: no '=', so PrivacyPrefs reads as 0"},
      {"cut short", Lines, "childLock = 1\nPrivacyPr", false, 1, 1, ":2: cut short, so PrivacyPr reads as 0"},
      {"many bad lines", Lines,
       [] {
         std::string text;
         for (int i = 0; i < 15; ++i) text += "\x01\n";
         return text + "PrivacyPrefs = 0\n";
       }(),
       false, 0, SettingsFile::kMaxProblemLines + 1, ":10: not a setting"},
      {"oversized", Oversized, "", false, 0, 1, "larger than 64 KiB"},
      {"a folder", Folder, "", false, 0, 1, "not a regular file"},
      {"a FIFO", Fifo, "", false, 0, 1, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(File().parent_path());
    fs::create_directories(File().parent_path());
    if (c.kind == Lines && !c.text.empty()) Put(File(), c.text);
    if (c.kind == Oversized) Put(File(), "PrivacyPrefs = 1\n" + std::string(SettingsFile::kMaxBytes, '#'));
    if (c.kind == Folder) Put(File() / "someone-elses", "kept");
    if (c.kind == Fifo) {
      ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    }
    ::testing::internal::CaptureStderr();
    {
      // Opening a FIFO to read would wait here for a writer that never comes.
      SettingsFile s(File());
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(s.GetInt("PrivacyPrefs", 1) == 1, c.adsOn) << err;
      EXPECT_EQ(s.GetInt("childLock", 0), c.lock);
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << err;
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
      if (c.lines) {
        EXPECT_NE(err.find(File().string()), std::string::npos) << err;
      }
      s.SetInt("instrument", 3);
      s.Flush();
    }
    if (c.kind == Folder) {
      EXPECT_TRUE(fs::is_directory(File())) << "never moved or replaced";
      EXPECT_EQ(Text(File() / "someone-elses"), "kept");
    }
    if (c.kind == Fifo) {
      EXPECT_EQ(fs::status(File()).type(), fs::file_type::fifo);
    }
    if (c.kind == Folder || c.kind == Fifo) {
      EXPECT_FALSE(fs::exists(File().string() + ".unreadable"));
      continue;
    }
    // The rewritten file says the same of both choices, and it reads clean.
    const SettingsReading now = SettingsFile::Read(File());
    EXPECT_TRUE(now.clean()) << Text(File());
    EXPECT_EQ(now.values.at("instrument"), 3);
    const auto get = [&](const char* key, int missing) {
      const auto it = now.values.find(key);
      return it == now.values.end() ? missing : it->second;
    };
    EXPECT_EQ(get("PrivacyPrefs", 1) == 1, c.adsOn) << Text(File());
    EXPECT_EQ(get("childLock", 0), c.lock);
    // What the rewrite could not keep is kept aside as it was.
    const bool lossy = c.lines > 0;
    EXPECT_EQ(fs::exists(File().string() + ".unreadable"), lossy);
    if (lossy && c.kind == Lines) {
      EXPECT_EQ(Text(File().string() + ".unreadable"), c.text);
    }
  }
}

TEST_F(SettingsFileTest, AKeptAsideFileIsNeverOverwrittenAndWhenNoneIsFreeNothingIsWritten) {
  const std::string base = File().string() + ".unreadable";
  const auto breakAndWrite = [&](const std::string& broken) {
    Put(File(), broken);
    ::testing::internal::CaptureStderr();
    {
      SettingsFile s(File());
      s.SetInt("childLock", 1);
    }
    return ::testing::internal::GetCapturedStderr();
  };
  breakAndWrite("first = broken\n");
  breakAndWrite("second = broken\n");
  EXPECT_EQ(Text(base), "first = broken\n");
  EXPECT_EQ(Text(base + ".1"), "second = broken\n");
  for (int i = 2; i < SettingsFile::kKeptAside; ++i) Put(base + "." + std::to_string(i), "kept");
  const std::string err = breakAndWrite("third = broken\n");
  EXPECT_EQ(Text(File()), "third = broken\n") << "nothing is written over what could not be kept";
  EXPECT_NE(err.find("are all kept; nothing was saved"), std::string::npos) << err;
  EXPECT_EQ(Text(base), "first = broken\n");
}

// Links planted where the temporary goes, and temporaries a killed copy left: none is followed, none stays.
TEST_F(SettingsFileTest, ATemporaryIsNeverALinkAndStaleOnesGo) {
  fs::create_directories(File().parent_path());
  const fs::path victim = dir_ / "victim";
  Put(victim, "precious");
  const std::string pid = std::to_string(::getpid());
  for (const std::string& name : {".tmp" + pid, ".tmp." + pid + ".0", ".tmp." + pid + ".1"})
    fs::create_symlink(victim, File().string() + name);
  for (int i = 0; i < 5; ++i) Put(File().string() + ".tmp." + std::to_string(90000 + i) + ".0", "stale");
  {
    SettingsFile s(File());
    s.SetInt("PrivacyPrefs", 0);
  }
  EXPECT_EQ(Text(victim), "precious");
  EXPECT_EQ(SettingsFile::Read(File()).values.at("PrivacyPrefs"), 0);
  for (const auto& entry : fs::directory_iterator(File().parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("settings.tmp"), std::string::npos) << entry.path();
}

TEST_F(SettingsFileTest, TheWriterNeverMakesAFileTheReaderRefuses) {
  ::testing::internal::CaptureStderr();
  {
    SettingsFile s(File());
    s.SetInt("PrivacyPrefs", 0);
    s.Flush();
    for (int i = 0; i < 400; ++i) s.SetInt(std::string(180, 'k') + std::to_string(i), i);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("would take over 64 KiB"), std::string::npos) << err;
  const SettingsReading now = SettingsFile::Read(File());
  EXPECT_TRUE(now.clean()) << now.refused;
  EXPECT_EQ(now.values.at("PrivacyPrefs"), 0);
}

// Two copies of the app on one file, each changing its own settings as fast as it can: no change of either is
// lost, and neither writes back a value it read at its start over the other's.
TEST_F(SettingsFileTest, TwoCopiesOnOneFileNeverUndoEachOther) {
  Put(File(), "PrivacyPrefs = 1\n");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t copies[2];
  for (int copy = 0; copy < 2; ++copy) {
    copies[copy] = ::fork();
    if (copies[copy] == 0) {
      ::close(go[1]);
      SettingsFile s(File());  // both read PrivacyPrefs = 1 here
      char byte;
      if (::read(go[0], &byte, 1) != 0) _exit(3);  // every copy has started when the pipe closes
      for (int i = 0; i < 40; ++i) {
        s.SetInt("copy" + std::to_string(copy) + "." + std::to_string(i), i);
        if (i == 20) s.SetInt(copy == 0 ? "PrivacyPrefs" : "childLock", copy == 0 ? 0 : 1);
        if (i % 3 == 0) s.Flush();
      }
      _exit(0);
    }
  }
  ::close(go[0]);
  ::usleep(50000);
  ::close(go[1]);
  for (pid_t copy : copies) {
    int status = 0;
    ASSERT_EQ(::waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const SettingsReading now = SettingsFile::Read(File());
  ASSERT_TRUE(now.clean()) << Text(File());
  EXPECT_EQ(now.values.at("PrivacyPrefs"), 0) << "the other copy never wrote its start's 1 back";
  EXPECT_EQ(now.values.at("childLock"), 1);
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(now.values.count("copy" + std::to_string(copy) + "." + std::to_string(i)), 1u) << copy << " " << i;
}

TEST_F(SettingsFileTest, AReloadTakesOnTheOtherCopysChoiceAndKeepsThisOnesUnsaved) {
  SettingsFile mine(File());
  {
    SettingsFile theirs(File());
    theirs.SetInt("PrivacyPrefs", 0);
  }
  EXPECT_EQ(mine.GetInt("PrivacyPrefs", 1), 1) << "read at its start";
  mine.SetInt("childLock", 1);
  mine.Reload();
  EXPECT_EQ(mine.GetInt("PrivacyPrefs", 1), 0);
  EXPECT_EQ(mine.GetInt("childLock", 0), 1);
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
    const SettingsReading values = SettingsFile::Read(File());
    ASSERT_TRUE(values.clean()) << "round " << round << ": " << values.refused << "\n" << Text(File());
  }
}

}  // namespace
}  // namespace Quillmark::Platform
