/*
 * Holds integer settings in memory and saves changes to a file from a background thread. The
 * constructor reads the file and starts WriterLoop; SetInt changes values_ at once, then hands the
 * writer a copy through unsaved_ and view_ under mutex_. Write takes a lock file, rereads the
 * settings, merges this run's changes in and replaces the file by a rename. GetInt, HasKey and
 * SetInt touch values_ without the mutex, so they and Reload must be called from one thread.
 */
#include "platform/settings_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

namespace Quillmark::Platform {

namespace fs = std::filesystem;

namespace {

// Another copy's write takes milliseconds; one stopped in the middle of it (a debugger, SIGSTOP) must not hold
// this copy's exit for longer than this.
constexpr auto kLockPatience = std::chrono::seconds(2);

std::string Errno() { return std::strerror(errno); }

// Writes all of `text` to `fd`.
bool WriteAll(int fd, const std::string& text) {
  // write may take only part of the text: if 4 of 10 bytes go out, the next call starts at byte 4
  // with 6 left. A result of 0 counts as failure, so the loop cannot spin without progress.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Owns one descriptor and closes it at the end of its scope; a negative number means none is held.
// Copying is barred because two owners would close the same number twice. For the lock file,
// closing is also what releases the lock.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Holds the advisory lock beside the settings file, shared by every copy of the app that writes it.
bool LockBeside(const fs::path& file, std::unique_ptr<Fd>* held, std::string* error) {
  // The lock lives in a file of its own because each save renames a new file over the settings: a
  // lock on the old file would not stop a copy that opened the new one.
  const std::string lockPath = file.string() + ".lock";
  auto lock = std::make_unique<Fd>(
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (lock->get() < 0) {
    *error = "cannot open the lock " + lockPath + ": " + Errno();
    return false;
  }
  struct stat st {};
  // The opened descriptor is checked, not the path, so the answer is about the very file that gets
  // locked.
  if (::fstat(lock->get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = lockPath + " is not a regular file";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  // The lock is polled without blocking, with 5 ms sleeps between tries, because a blocking flock
  // has no time limit. The deadline is looked at only after a failed try, so a free lock is taken
  // at once.
  while (::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      *error = "cannot lock " + lockPath + ": " + Errno();
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      *error = "another copy of Tunelet has held " + lockPath + " for over 2 s";
      return false;
    }
    ::usleep(5000);
  }
  *held = std::move(lock);
  return true;
}

// Temporaries are made only under the lock, so any found while holding it were left by a copy that was killed.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& fileName) {
  // For "settings" this matches "settings.tmp.123.0" but not "settings.lock" or
  // "settings.unreadable". It must stay in step with the names Write makes.
  const std::string prefix = fileName + ".tmp";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // symlink_status looks at the link itself, and remove deletes the link, not what it points to.
    const fs::file_type type = it->symlink_status(ec).type();
    if (type == fs::file_type::regular || type == fs::file_type::symlink) fs::remove(it->path(), ec);
  }
}

// Moves what a rewrite would lose to the first free FILE.unreadable, FILE.unreadable.1, …; never over one kept.
bool SetAside(const fs::path& file, std::string* error) {
  for (int i = 0; i < SettingsFile::kKeptAside; ++i) {
    const std::string aside = file.string() + ".unreadable" + (i ? "." + std::to_string(i) : "");
    struct stat st {};
    // lstat makes even a dangling link count as taken, and so does a name that cannot be checked.
    // Only a name known to be absent is used, since rename would silently replace what is there.
    if (::lstat(aside.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (::rename(file.c_str(), aside.c_str()) != 0) {
      *error = "cannot keep the unreadable file aside as " + aside + ": " + Errno() + "; nothing was saved";
      return false;
    }
    std::fprintf(stderr, "tunelet: kept %s as it was in %s\n", file.c_str(), aside.c_str());
    return true;
  }
  *error = file.string() + ".unreadable to .unreadable." + std::to_string(SettingsFile::kKeptAside - 1) +
           " are all kept; nothing was saved until some are moved away";
  return false;
}

}  // namespace

// Only absolute values count: an empty or relative XDG_CONFIG_HOME falls through to HOME, and the
// path is empty when neither will do.
fs::path SettingsFile::DefaultPath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return fs::path(config) / "tunelet" / "settings";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".config" / "tunelet" / "settings";
  return {};
}

SettingsReading SettingsFile::Read(const fs::path& path) {
  SettingsReading reading;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      reading.missing = true;
    else
      reading.refused = "cannot be read: " + Errno();
    return reading;
  }
  const auto notAFile = [&] {
    reading.notAFile = true;
    reading.refused = "not a regular file";
    return reading;
  };
  if (!S_ISREG(st.st_mode)) return notAFile();
  const auto tooBig = [&] {
    reading.refused = "larger than " + std::to_string(kMaxBytes / 1024) + " KiB";
    return reading;
  };
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxBytes) return tooBig();
  // O_NONBLOCK: had it become a FIFO since the look above, opening it must not wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    reading.refused = "cannot be read: " + Errno();
    return reading;
  }
  // The path may have come to name something else between stat and open, so the type is checked
  // again on the open descriptor.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return notAFile();
  // One byte more than the limit: a file that grew after the size check fills it and is refused,
  // while one of exactly kMaxBytes still passes.
  std::string text(kMaxBytes + 1, '\0');
  size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reading.refused = "cannot be read: " + Errno();
      return reading;
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  if (size > kMaxBytes) return tooBig();
  text.resize(size);
  return ParseSettings(text);
}

SettingsFile::SettingsFile(fs::path path) : path_(std::move(path)) {
  SettingsReading read = Read(path_);
  if (!read.usable()) {
    unreadable_ = true;
    notAFile_ = read.notAFile;
    std::fprintf(stderr, "tunelet: %s: %s; %s, and every setting reads as off (0) until chosen again\n",
                 path_.c_str(), read.refused.c_str(),
                 notAFile_ ? "it is left as it is, the settings last only for this run"
                           : "it is kept aside at the first change");
  } else {
    values_ = std::move(read.values);
    // A file cut short still gives the values it has, but keys absent from it are then treated as
    // lost, not as never set.
    unreadable_ = read.cutShort;
    const int told = std::min<int>(static_cast<int>(read.problems.size()), kMaxProblemLines);
    for (int i = 0; i < told; ++i)
      std::fprintf(stderr, "tunelet: %s:%s\n", path_.c_str(), read.problems[i].c_str());
    if (read.problems.size() > static_cast<size_t>(told))
      std::fprintf(stderr, "tunelet: %s: %zu more lines not understood\n", path_.c_str(),
                   read.problems.size() - static_cast<size_t>(told));
  }
  // Started last, once the reading has settled values_ and the flags.
  writer_ = std::thread([this] { WriterLoop(); });
}

// The flag is set under the mutex so the writer cannot miss it between testing its condition and
// going to sleep. The join waits for a last write, as WriterLoop leaves only when nothing is
// dirty.
SettingsFile::~SettingsFile() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

// An absent key gives the default only when the file was read whole. With default 1 and an
// unreadable file the answer is 0, and that 0 reaches the writer when the next SetInt copies
// values_ into view_.
int SettingsFile::GetInt(const std::string& key, int defaultValue) {
  const auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  if (!unreadable_) return defaultValue;
  // Remembered, so that a rewrite of the unreadable file keeps it off too.
  values_[key] = 0;
  return 0;
}

// While the file is unreadable every key counts as present, in line with GetInt giving 0 instead
// of the default.
bool SettingsFile::HasKey(const std::string& key) { return unreadable_ || values_.count(key) != 0; }

void SettingsFile::SetInt(const std::string& key, int value) {
  if (!ValidSettingsKey(key)) {
    std::fprintf(stderr, "tunelet: a setting's name that the file cannot hold was not kept: '%s'\n",
                 key.substr(0, 40).c_str());
    return;
  }
  // Set before the check below, so the value holds for this run even when nothing can be saved.
  values_[key] = value;
  if (notAFile_) return;
  {
    std::lock_guard lock(mutex_);
    // Holds only the newest value for each key: setting 1 and then 2 before the writer wakes saves
    // just 2.
    unsaved_[key] = value;
    // The writer gets a copy because values_ itself changes outside the mutex.
    view_ = values_;
    dirty_ = true;
  }
  wake_.notify_one();
}

void SettingsFile::Reload() {
  SettingsReading now = Read(path_);
  if (!now.usable()) return;  // what the run has is worth more than nothing
  std::lock_guard lock(mutex_);
  values_ = std::move(now.values);
  for (const auto& [key, value] : unsaved_) values_[key] = value;
  // A whole reading ends the rule that absent keys read as 0; one cut short brings it in.
  unreadable_ = now.cutShort;
}

// Both flags are needed, since dirty_ is already false while a write is under way. It returns
// after a failed write too, so it does not prove that the changes were saved.
void SettingsFile::Flush() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return !dirty_ && !writing_; });
}

void SettingsFile::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return dirty_ || stopping_; });
    if (!dirty_) return;  // stopping, with nothing left to write
    // Copies let Write run without the mutex, so SetInt does not wait for the disk.
    const std::map<std::string, int> changes = unsaved_, view = view_;
    // Cleared before unlocking: a SetInt during the write sets it again and brings another round.
    dirty_ = false;
    writing_ = true;
    lock.unlock();
    std::string error;
    const bool ok = Write(changes, view, &error);
    lock.lock();
    writing_ = false;
    if (ok) {
      // A change made again since, to another value, still waits for its own write.
      for (const auto& [key, value] : changes)
        if (const auto it = unsaved_.find(key); it != unsaved_.end() && it->second == value) unsaved_.erase(it);
    } else if (!reportedFailure_) {
      // Told once only. The failed changes stay in unsaved_ and go along with the next write,
      // which comes when another SetInt marks them dirty.
      reportedFailure_ = true;
      std::fprintf(stderr, "tunelet: cannot save the settings to %s: %s; keeping them for this run\n",
                   path_.c_str(), error.c_str());
    }
    written_.notify_all();
  }
}

bool SettingsFile::Write(const std::map<std::string, int>& changes, const std::map<std::string, int>& view,
                         std::string* error) {
  // A bare file name has an empty parent, which could not be created or opened as a folder.
  const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  // Held until Write returns, so that the reread, the merge and the rename are one step to other
  // copies. Let go earlier, it would allow another copy's save in between to be overwritten.
  std::unique_ptr<Fd> lock;
  if (!LockBeside(path_, &lock, error)) return false;
  RemoveStaleTemporaries(folder, path_.filename().string());

  // Another copy may have written since this one read: only this run's own changes go over what is there now.
  const SettingsReading now = Read(path_);
  if (now.notAFile) {
    *error = "it is not a regular file, and is left as it is";
    return false;
  }
  // The rename below would lose whatever the reading did not understand, so the old file is moved
  // away first, or nothing is saved.
  if (!now.missing && !now.clean() && !SetAside(path_, error)) return false;
  const std::string text = Format(MergeSettings(now, changes, view));
  // Read refuses anything larger, so such a file could not be loaded again.
  if (text.size() > kMaxBytes) {
    *error = "they would take over " + std::to_string(kMaxBytes / 1024) + " KiB";
    return false;
  }

  std::string temp;
  int fd = -1;
  // O_EXCL demands a new name. If one is taken, the counter gives the next, such as .tmp.123.0 and
  // then .tmp.123.1; any other error ends the tries at once.
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    temp = path_.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temporaries_++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot make " + temp + ": " + Errno();
    return false;
  }
  // The contents are synced before the rename, or a crash could leave the settings' name on a file
  // whose data never reached the disk.
  const bool wrote = WriteAll(fd, text) && ::fsync(fd) == 0;
  // Saved now because close may change errno.
  const std::string writeError = Errno();
  // close stands first in the condition so that it runs even when writing failed.
  if (::close(fd) != 0 || !wrote) {
    *error = wrote ? Errno() : writeError;
    ::unlink(temp.c_str());
    return false;
  }
  // The temporary lies in the same folder, so the rename swaps it in whole: a reader sees the old
  // file or the new one, never half of either.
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
  // The folder's sync is not checked, as the new file already stands under its name.
  return true;
}

}  // namespace Quillmark::Platform
