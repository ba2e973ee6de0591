// Stored settings kept in a file a person can read (the text is settings_text.hpp's).
//
// | case                              | what happens                                                            |
// |-----------------------------------|-------------------------------------------------------------------------|
// | no file                           | a first run: no settings; the file is made at the first change          |
// | bad lines                         | one stderr line each, FILE:LINE: what (at most kMaxProblemLines, then a |
// |                                   | count); the good lines count, a garbled value reads as 0; in a file cut |
// |                                   | short a setting it lacks reads as 0 too                                 |
// | a file that cannot be read at     | one stderr line; every setting reads as 0 (so consent and the like are  |
// |   all (over kMaxBytes, no access) | off until a grown-up chooses again)                                     |
// | a folder, device, FIFO or socket  | the same, and it is never opened for writing, renamed or replaced: the  |
// |                                   | values live for the run                                                 |
// | a change                          | kept in memory at once; written by a writer thread under an advisory    |
// |                                   | lock (FILE.lock): the file is read again, only what this run changed is |
// |                                   | put over it, and it is written atomically: a temporary file made with   |
// |                                   | O_EXCL|O_NOFOLLOW, synced, renamed over the old one, the folder synced. |
// |                                   | So two copies of the app never undo each other's choices               |
// | what a rewrite would lose         | a file with bad lines, or unreadable, is first kept aside as            |
// |                                   | FILE.unreadable, else .unreadable.1 … (never overwritten); when that    |
// |                                   | cannot be done, nothing is written and one line says so                 |
// | temporaries a killed copy left    | removed at the next write                                               |
// | a text over kMaxBytes             | not written (the reader would refuse it); one line                      |
// | a location that cannot be written | one stderr line, the first time; the values stay in memory for the run  |
// | the store goes away               | a write still waiting is finished first                                 |
//
// So a frame that changes a setting never waits for the disk, and the file holds the old settings or the new,
// never a torn mix.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services.hpp"
#include "platform/settings_text.hpp"

namespace Quillmark::Platform {

class SettingsFile final : public SettingsStore {
 public:
  static constexpr std::uintmax_t kMaxBytes = kMaxSettingsBytes;
  static constexpr size_t kMaxKeyLength = kMaxSettingsKeyLength;
  static constexpr int kKeptAside = 10;        // FILE.unreadable and .1 to .9
  static constexpr int kMaxProblemLines = 10;  // bad lines told one by one at start; the rest are counted

  explicit SettingsFile(std::filesystem::path path);
  ~SettingsFile() override;
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  int GetInt(const std::string& key) override { return GetInt(key, 0); }
  int GetInt(const std::string& key, int defaultValue) override;
  void SetInt(const std::string& key, int value) override;
  bool HasKey(const std::string& key) override;
  void Reload() override;

  const std::filesystem::path& path() const { return path_; }
  // Waits until every change so far is on disk (or could not be written). For tests and measurements.
  void Flush();

  // $XDG_CONFIG_HOME/tunelet/settings, else ~/.config/tunelet/settings; empty when neither can be found.
  static std::filesystem::path DefaultPath();
  // What the file holds now. Only a regular file is opened, and never in a way that could block.
  static SettingsReading Read(const std::filesystem::path& path);
  static SettingsReading Parse(std::string_view text) { return ParseSettings(text); }
  static std::string Format(const std::map<std::string, int>& values) { return FormatSettings(values); }

 private:
  void WriterLoop();
  bool Write(const std::map<std::string, int>& changes, const std::map<std::string, int>& view, std::string* error);

  std::filesystem::path path_;
  // The main thread's: what the run sees.
  std::map<std::string, int> values_;
  bool unreadable_ = false;  // the file could not be read, or was cut short: what is not set reads as 0
  bool notAFile_ = false;    // never written

  std::mutex mutex_;
  std::condition_variable wake_, written_;
  std::map<std::string, int> unsaved_;  // this run's changes not yet on disk
  std::map<std::string, int> view_;     // values_ as they were at the newest change
  bool dirty_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  bool reportedFailure_ = false;
  unsigned temporaries_ = 0;
  std::thread writer_;
};

}  // namespace Quillmark::Platform
