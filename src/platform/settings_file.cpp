#include "platform/settings_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Quillmark::Platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader =
    "# Tunelet's settings: one \"key = integer\" a line. Tunelet writes this file itself; an edit is read at the\n"
    "# next start.\n";

bool IsKeyChar(char c) { return c > ' ' && c < 127 && c != '=' && c != '#'; }

bool ValidKey(std::string_view key) {
  if (key.empty() || key.size() > SettingsFile::kMaxKeyLength) return false;
  for (char c : key)
    if (!IsKeyChar(c)) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Errno() { return std::strerror(errno); }

// Writes all of `text` to `fd`.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

fs::path SettingsFile::DefaultPath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return fs::path(config) / "tunelet" / "settings";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".config" / "tunelet" / "settings";
  return {};
}

std::optional<std::map<std::string, int>> SettingsFile::Read(const fs::path& path, std::string* error) {
  std::map<std::string, int> values;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return values;
  if (!fs::is_regular_file(status)) {
    *error = "not a regular file";
    return std::nullopt;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxBytes) {
    *error = ec ? ec.message() : "larger than " + std::to_string(kMaxBytes / 1024) + " KiB";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot be read: " + Errno();
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    *error = "cannot be read whole";
    return std::nullopt;
  }
  return Parse(text, error);
}

std::optional<std::map<std::string, int>> SettingsFile::Parse(std::string_view text, std::string* error) {
  std::map<std::string, int> values;
  if (text.size() > kMaxBytes) {
    *error = "larger than " + std::to_string(kMaxBytes / 1024) + " KiB";
    return std::nullopt;
  }
  int lineNo = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t eol = text.find('\n', pos);
    const bool last = eol == std::string::npos;
    if (last) eol = text.size();
    std::string_view line(text.data() + pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    const auto bad = [&](const std::string& why) {
      *error = "line " + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    };
    if (line.find('\0') != std::string_view::npos) return bad("binary data");
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return bad(last ? "cut short (no '=')" : "no '='");
    const std::string_view key = Trim(line.substr(0, eq)), number = Trim(line.substr(eq + 1));
    if (!ValidKey(key)) return bad("not a key: '" + std::string(key.substr(0, 40)) + "'");
    int value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size())
      return bad("not a whole number for " + std::string(key));
    values[std::string(key)] = value;
  }
  return values;
}

std::string SettingsFile::Format(const std::map<std::string, int>& values) {
  std::string text = kHeader;
  for (const auto& [key, value] : values) text += key + " = " + std::to_string(value) + "\n";
  return text;
}

SettingsFile::SettingsFile(fs::path path) : path_(std::move(path)) {
  std::string error;
  if (auto read = Read(path_, &error)) {
    values_ = std::move(*read);
  } else {
    std::fprintf(stderr, "tunelet: %s: %s; using the default settings\n", path_.c_str(), error.c_str());
    setAside_ = true;
  }
  writer_ = std::thread([this] { WriterLoop(); });
}

SettingsFile::~SettingsFile() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

int SettingsFile::GetInt(const std::string& key, int defaultValue) {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void SettingsFile::SetInt(const std::string& key, int value) {
  if (!ValidKey(key)) {
    std::fprintf(stderr, "tunelet: a setting's name that the file cannot hold was not kept: '%s'\n",
                 key.substr(0, 40).c_str());
    return;
  }
  values_[key] = value;
  {
    std::lock_guard lock(mutex_);
    pending_ = values_;  // the newest wins; a write still waiting for its turn is replaced
  }
  wake_.notify_one();
}

void SettingsFile::Flush() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return !pending_ && !writing_; });
}

void SettingsFile::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;  // stopping, with nothing left to write
    const std::map<std::string, int> values = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    std::string error;
    const bool ok = Write(values, &error);
    lock.lock();
    writing_ = false;
    if (!ok && !reportedFailure_) {
      reportedFailure_ = true;
      std::fprintf(stderr, "tunelet: cannot save the settings to %s: %s; keeping them for this run\n",
                   path_.c_str(), error.c_str());
    }
    written_.notify_all();
  }
}

bool SettingsFile::Write(const std::map<std::string, int>& values, std::string* error) {
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  if (setAside_) {
    // What could not be read is kept, not lost, before the first new file replaces it.
    fs::rename(path_, fs::path(path_.string() + ".unreadable"), ec);
    setAside_ = false;
  }
  const fs::path temp = path_.string() + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = Errno();
    return false;
  }
  const bool wrote = WriteAll(fd, Format(values)) && ::fsync(fd) == 0;
  const std::string writeError = Errno();
  if (::close(fd) != 0 || !wrote) {
    *error = wrote ? Errno() : writeError;
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path_.c_str()) != 0) {
    *error = Errno();
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk only with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace Quillmark::Platform
