#include "platform/audio/wav_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/audio/clip.hpp"

namespace Quillmark::Platform {

namespace {

void Put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  Put16(at, v & 0xffff);
  Put16(at + 2, v >> 16);
}

// The canonical PCM header, as WriteWav's library writes it for 16-bit stereo.
std::array<uint8_t, WavStream::kHeaderBytes> Header(int64_t dataBytes) {
  std::array<uint8_t, WavStream::kHeaderBytes> h{};
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4);
  Put32(p + 4, static_cast<uint32_t>(36 + dataBytes));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  Put32(p + 16, 16);  // the fmt chunk's size
  Put16(p + 20, 1);   // integer PCM
  Put16(p + 22, 2);
  Put32(p + 24, kMixRate);
  Put32(p + 28, kMixRate * WavStream::kBytesPerFrame);
  Put16(p + 32, WavStream::kBytesPerFrame);
  Put16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  Put32(p + 40, static_cast<uint32_t>(dataBytes));
  return h;
}

}  // namespace

WavStream::WavStream(int64_t maxDataBytes)
    : maxDataBytes_(maxDataBytes < 0 ? 0
                                     : std::min(maxDataBytes, kMaxDataBytes) / kBytesPerFrame * kBytesPerFrame) {}

WavStream::~WavStream() { Close(); }

bool WavStream::Open(const std::filesystem::path& file, std::string* error) {
  // A second file starts from nothing.
  Close();
  buffered_ = taken_ = written_ = patched_ = 0;
  cut_ = false;
  error_.clear();
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    if (error) *error = std::string("cannot create: ") + std::strerror(errno);
    return false;
  }
  Patch(0);
  // The sound follows the header; the header itself is only ever rewritten in place.
  if (!failed() && ::lseek(fd_, kHeaderBytes, SEEK_SET) != kHeaderBytes) FailWith(errno);
  if (failed()) {
    if (error) *error = error_;
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void WavStream::Take(const float* interleavedStereo, int64_t frames) {
  if (fd_ < 0 || failed() || cut_ || frames <= 0 || !interleavedStereo) return;
  const int64_t room = (maxDataBytes_ - taken_) / kBytesPerFrame;
  if (frames > room) {
    frames = room;
    cut_ = true;
  }
  taken_ += frames * kBytesPerFrame;
  for (int64_t i = 0; i < frames * 2; ++i) {
    Put16(buffer_.data() + buffered_, static_cast<uint16_t>(FloatToPcm16(interleavedStereo[i])));
    buffered_ += 2;
    if (buffered_ == static_cast<int64_t>(buffer_.size()) && !Flush()) return;
  }
}

bool WavStream::Flush() {
  int64_t at = 0;
  while (at < buffered_) {
    const ssize_t n = ::write(fd_, buffer_.data() + at, static_cast<size_t>(buffered_ - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A short write already took what fitted; a write of nothing means the same as a full disk.
      FailWith(n < 0 ? errno : ENOSPC);
      break;
    }
    at += n;
  }
  written_ += at;
  buffered_ = 0;
  if (failed()) return false;
  if (written_ - patched_ >= kPatchFrames * kBytesPerFrame) Patch(written_);
  return !failed();
}

void WavStream::Patch(int64_t dataBytes) {
  const auto header = Header(dataBytes);
  // One write for both sizes, so no moment leaves them disagreeing.
  ssize_t n;
  do n = ::pwrite(fd_, header.data(), header.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(header.size())) {
    FailWith(n < 0 ? errno : ENOSPC);
    return;
  }
  patched_ = dataBytes;
}

bool WavStream::Close() {
  if (fd_ < 0) return !failed();
  if (!failed()) Flush();
  // A write cut short inside a frame leaves a part of one: the file keeps whole frames only.
  const int64_t whole = written_ / kBytesPerFrame * kBytesPerFrame;
  if (whole != written_ && ::ftruncate(fd_, kHeaderBytes + whole) == 0) written_ = whole;
  if (patched_ != whole) Patch(whole);
  if (::close(fd_) != 0) FailWith(errno);
  fd_ = -1;
  return !failed();
}

void WavStream::FailWith(int errorNumber) {
  // The first failure is the one to report: what follows it is a consequence.
  if (error_.empty()) error_ = std::strerror(errorNumber);
}

}  // namespace Quillmark::Platform
