/*
 * Encodes float samples into a complete WAV image in memory, compares it with the destination and
 * touches the disk only when the bytes differ. libsndfile does the encoding through callbacks that
 * share one growable buffer and its position. An encoding error is therefore thrown before
 * anything is written, while a failed write or rename removes the partial file and passes the
 * exception on.
 */
#include "wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tunelet::samples {

namespace {

// The same full-scale convention libsndfile uses when it reads PCM back as float, so a level set
// here reads back unchanged.
constexpr double kFullScale = 32768.0;

std::vector<std::int16_t> to_pcm16(std::span<const float> mono) {
  std::vector<std::int16_t> pcm(mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    const double v = std::nearbyint(static_cast<double>(mono[i]) * kFullScale);
    // Clamping comes before the cast because the positive side has one step less: 1.0 scales to
    // 32768 and is stored as 32767, while -1.0 fits as -32768.
    pcm[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  return pcm;
}

// The file is encoded into memory first, so it can be compared with what is already on disk.
struct MemoryFile {
  std::vector<unsigned char> bytes;
  sf_count_t position = 0;
};

MemoryFile& memory(void* user) { return *static_cast<MemoryFile*>(user); }

sf_count_t memory_length(void* user) { return static_cast<sf_count_t>(memory(user).bytes.size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  MemoryFile& m = memory(user);
  const sf_count_t base = whence == SEEK_CUR   ? m.position
                          : whence == SEEK_END ? static_cast<sf_count_t>(m.bytes.size())
                                               : 0;
  // A seek before the start stops at 0; one past the end is kept, and a later write fills the gap
  // with zeros.
  m.position = std::max<sf_count_t>(0, base + offset);
  return m.position;
}

sf_count_t memory_read(void* out, sf_count_t count, void* user) {
  MemoryFile& m = memory(user);
  const auto size = static_cast<sf_count_t>(m.bytes.size());
  // At or past the end this gives 0, which libsndfile takes as end of file.
  const sf_count_t n = std::clamp<sf_count_t>(size - m.position, 0, count);
  std::memcpy(out, m.bytes.data() + m.position, static_cast<std::size_t>(n));
  m.position += n;
  return n;
}

sf_count_t memory_write(const void* in, sf_count_t count, void* user) {
  MemoryFile& m = memory(user);
  const auto end = static_cast<std::size_t>(m.position + count);
  // Grows but never shrinks, so libsndfile can go back and rewrite the header: 44 bytes written at
  // position 0 of a 144-byte buffer leave it at 144.
  if (end > m.bytes.size()) m.bytes.resize(end);
  std::memcpy(m.bytes.data() + m.position, in, static_cast<std::size_t>(count));
  m.position += count;
  return count;
}

sf_count_t memory_tell(void* user) { return memory(user).position; }

std::vector<unsigned char> encode_wav(std::span<const float> mono, int sample_rate) {
  SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
  MemoryFile file;
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!sf) throw std::runtime_error(std::string("cannot encode WAV: ") + sf_strerror(nullptr));
  const std::vector<std::int16_t> pcm = to_pcm16(mono);
  const auto frames = static_cast<sf_count_t>(pcm.size());
  const bool complete = sf_write_short(sf, pcm.data(), frames) == frames;
  // The message is copied while the handle is still open, since closing frees it.
  const std::string error = complete ? std::string() : sf_strerror(sf);
  // Closing finalizes the header sizes through the callbacks, so the bytes may be taken only
  // afterwards.
  sf_close(sf);
  if (!complete) throw std::runtime_error("cannot encode WAV: " + error);
  return std::move(file.bytes);
}

bool holds_exactly(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::error_code ec;
  // The cheap size check avoids reading a file that cannot match. A missing or unreadable file
  // counts as different and gets written.
  if (std::filesystem::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> existing(bytes.size());
  in.read(reinterpret_cast<char*>(existing.data()), static_cast<std::streamsize>(existing.size()));
  return in && existing == bytes;
}

}  // namespace

WriteResult write_wav_atomically(const std::filesystem::path& path, std::span<const float> mono, int sample_rate) {
  const std::vector<unsigned char> bytes = encode_wav(mono, sample_rate);
  if (holds_exactly(path, bytes)) return WriteResult::kUnchanged;

  std::filesystem::path partial = path;
  partial += ".part";
  try {
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      // Closing flushes the buffered bytes, so a full disk may show up only here; the stream is
      // tested after it.
      out.close();
      if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, path);
  } catch (...) {
    // The error code keeps a failed cleanup from replacing the original exception.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw;
  }
  return WriteResult::kWritten;
}

}  // namespace tunelet::samples
