// A FIFO that cannot keep whoever opens it waiting, however they open and read it, so a test of a reader that
// must refuse FIFOs fails rather than hangs when the reader is wrong. A child process opens the writing end
// (which waits until the FIFO is opened for reading), writes `text` and exits: a reader opening it the blocking
// way is met at once, then reads `text` and the end. A reader that never opens it, or opens it without waiting
// and lets go, leaves the child waiting or writing to no one; it is killed and reaped when this goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace Quillmark::Testing {

class FifoWithWriter {
 public:
  FifoWithWriter(const std::filesystem::path& path, std::string text) : text_(std::move(text)) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    made_ = true;
    pid_ = ::fork();
    if (pid_ != 0) return;
    // The child: only calls that are safe after a fork from a program with threads.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      const ssize_t written = ::write(fd, text_.data(), text_.size());
      static_cast<void>(written);
    }
    ::_exit(0);
  }
  ~FifoWithWriter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  FifoWithWriter(const FifoWithWriter&) = delete;
  FifoWithWriter& operator=(const FifoWithWriter&) = delete;

  // Whether the FIFO was made and its writer started.
  bool ready() const { return made_ && pid_ > 0; }

 private:
  std::string text_;
  bool made_ = false;
  pid_t pid_ = -1;
};

}  // namespace Quillmark::Testing
