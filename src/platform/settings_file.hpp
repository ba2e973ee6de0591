// Stored settings kept in a file a person can read: a header comment, then one "key = integer" line each.
//
// | case                              | what happens                                                            |
// |-----------------------------------|-------------------------------------------------------------------------|
// | no file                           | no settings; the file is made at the first change                       |
// | garbled, truncated, binary, over  | one stderr line naming the file and the reason; it reads as no settings |
// |   kMaxBytes                       | and is kept as it is until a setting changes, then set aside as         |
// |                                   | FILE.unreadable before the new file is written                          |
// | a change                          | kept in memory at once; written by a writer thread, atomically: a       |
// |                                   | temporary file in the same folder, flushed and synced, renamed over the |
// |                                   | old one, then the folder synced. Two runs at once: the last writer wins |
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
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services.hpp"

namespace Quillmark::Platform {

class SettingsFile final : public SettingsStore {
 public:
  static constexpr std::uintmax_t kMaxBytes = 64 * 1024;
  static constexpr size_t kMaxKeyLength = 200;

  explicit SettingsFile(std::filesystem::path path);
  ~SettingsFile() override;
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  int GetInt(const std::string& key) override { return GetInt(key, 0); }
  int GetInt(const std::string& key, int defaultValue) override;
  void SetInt(const std::string& key, int value) override;
  bool HasKey(const std::string& key) override { return values_.count(key) != 0; }

  const std::filesystem::path& path() const { return path_; }
  // Waits until every change so far is on disk (or could not be written). For tests and measurements.
  void Flush();

  // $XDG_CONFIG_HOME/tunelet/settings, else ~/.config/tunelet/settings; empty when neither can be found.
  static std::filesystem::path DefaultPath();
  // The file's values, or nullopt with `error` set when it cannot be used (a missing file is no values).
  static std::optional<std::map<std::string, int>> Read(const std::filesystem::path& path, std::string* error);
  // The values a file's text holds, by the same rules as Read (the web build keeps this text in the browser).
  static std::optional<std::map<std::string, int>> Parse(std::string_view text, std::string* error);
  // The text the file holds for `values`.
  static std::string Format(const std::map<std::string, int>& values);

 private:
  void WriterLoop();
  bool Write(const std::map<std::string, int>& values, std::string* error);

  std::filesystem::path path_;
  std::map<std::string, int> values_;  // the main thread's
  bool setAside_ = false;              // an unreadable file is waiting to be kept aside at the first write

  std::mutex mutex_;
  std::condition_variable wake_, written_;
  std::optional<std::map<std::string, int>> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  bool reportedFailure_ = false;
  std::thread writer_;
};

}  // namespace Quillmark::Platform
