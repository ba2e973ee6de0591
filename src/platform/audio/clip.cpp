#include "platform/audio/clip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>

#include "platform/audio/resampler.hpp"

// The web build has no libsndfile: the clips it ships are the 16-bit 48 kHz WAVs the build renders, and a plain
// PCM or float WAV is decoded here after the same checks. The native build keeps libsndfile's decoder, which has
// read every clip so far.
#if TUNELET_WAV_ONLY
#include "platform/audio/wav_stream.hpp"
#else
#include <sndfile.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Quillmark::Platform {

void KeepFreedClipPagesInTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // With frees kept like this, a worker thread's own heap would never give back what it held: only the main
  // heap is trimmed after a rest. The pictures rasterised side by side left tens of megabytes in theirs at 4K, so
  // every thread allocates from the one heap (a picture's few allocations are nothing to contend over).
  mallopt(M_ARENA_MAX, 1);
#endif
}

namespace {

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

std::shared_ptr<const AudioClip> Refuse(std::string* error, std::string reason) {
  Fail(error, std::move(reason));
  return nullptr;
}

// libsndfile reads through this, from the one descriptor the file was opened on. Opening never waits (a FIFO or a
// terminal would otherwise hang the tap that asked for the clip) and whatever the descriptor turns out to be is
// judged by fstat on that same descriptor, so nothing can be swapped in between the check and the reads.
// The first block is read once and serves the header parsing (ours and libsndfile's) from memory; later reads go
// straight from the file into the caller's buffer by position, so seeks are only bookkeeping.
class FileReader {
 public:
  enum class Opened { kOk, kNotFound, kNotRegular, kFailed };

  ~FileReader() {
    if (fd_ >= 0) ::close(fd_);
  }

  // On kNotRegular `why` names what it is; on kFailed, the system's reason.
  Opened Open(const std::filesystem::path& path, std::string* why) {
    // No O_NOFOLLOW: an assets folder may be assembled from links to files kept elsewhere, and a link to a FIFO
    // or a device is refused below exactly like the thing itself. O_NOCTTY: opening a terminal must not adopt it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
      const int cause = errno;
      if (cause == ENOENT || cause == ENOTDIR) return Opened::kNotFound;
      *why = std::generic_category().message(cause);
      return Opened::kFailed;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      *why = std::generic_category().message(errno);
      return Opened::kFailed;
    }
    if (!S_ISREG(st.st_mode)) {
      *why = S_ISDIR(st.st_mode)    ? "a directory"
             : S_ISFIFO(st.st_mode) ? "a FIFO"
             : S_ISCHR(st.st_mode)  ? "a character device"
             : S_ISBLK(st.st_mode)  ? "a block device"
             : S_ISSOCK(st.st_mode) ? "a socket"
                                    : "not a plain file";
      return Opened::kNotRegular;
    }
    size_ = st.st_size;
    headLength_ = ReadFile(head_.data(), static_cast<int64_t>(head_.size()), 0);
    if (headLength_ < 0) {
      *why = std::generic_category().message(errno);
      return Opened::kFailed;
    }
    return Opened::kOk;
  }

  int64_t size() const { return size_; }
  int64_t tell() const { return pos_; }
  const unsigned char* head() const { return head_.data(); }
  int64_t headLength() const { return headLength_; }

  int64_t Seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size_ : 0;
    if (base + offset < 0) return -1;
    pos_ = base + offset;
    return pos_;
  }

  int64_t Read(void* dst, int64_t count) {
    auto* out = static_cast<unsigned char*>(dst);
    int64_t done = 0;
    if (pos_ < headLength_ && count > 0) {
      const int64_t n = std::min(count, headLength_ - pos_);
      std::memcpy(out, head_.data() + pos_, static_cast<std::size_t>(n));
      pos_ += n;
      done = n;
    }
    if (done < count && pos_ < size_) {
      const int64_t got = ReadFile(out + done, std::min(count - done, size_ - pos_), pos_);
      if (got > 0) {
        pos_ += got;
        done += got;
      }
    }
    return done;
  }

  // Reads exactly `n` bytes at `offset`, or returns false.
  bool ReadAt(int64_t offset, void* dst, int64_t n) {
    Seek(offset, SEEK_SET);
    return Read(dst, n) == n;
  }

 private:
  // Up to `count` bytes at `offset`: fewer only at the end of the file; -1 on an error.
  int64_t ReadFile(unsigned char* dst, int64_t count, int64_t offset) {
    int64_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd_, dst + done, static_cast<std::size_t>(count - done), offset + done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done > 0 ? done : -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  int fd_ = -1;
  int64_t size_ = 0;
  int64_t pos_ = 0;  // where libsndfile believes it is
  std::array<unsigned char, 4096> head_{};
  int64_t headLength_ = 0;
};

#if !TUNELET_WAV_ONLY
sf_count_t IoLength(void* user) { return static_cast<FileReader*>(user)->size(); }
sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
  return static_cast<FileReader*>(user)->Seek(offset, whence);
}
sf_count_t IoRead(void* ptr, sf_count_t count, void* user) {
  return static_cast<FileReader*>(user)->Read(ptr, count);
}
sf_count_t IoWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t IoTell(void* user) { return static_cast<FileReader*>(user)->tell(); }

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;
#endif

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Le64(const unsigned char* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveFloat = 3;
constexpr uint16_t kWaveExtensible = 0xFFFE;

// Only RIFF/WAVE and its 64-bit form RF64/WAVE get past this, judged on bytes already read: no other file ever
// reaches a decoder.
bool HasWaveMagic(const FileReader& file) {
  const unsigned char* h = file.head();
  return file.headLength() >= 12 && (std::memcmp(h, "RIFF", 4) == 0 || std::memcmp(h, "RF64", 4) == 0) &&
         std::memcmp(h + 8, "WAVE", 4) == 0;
}

// What a WAV file's own chunk headers say, read before libsndfile sees the file: the checks on encoding, rate and
// length are made on these, so a refused file costs no decoding. libsndfile also quietly shortens a data chunk
// that runs past the end of the file, so this is how a truncated WAV is told apart from a short one.
struct RiffFacts {
  bool reachedData = false;  // walked the chunks up to 'data' before the file ended
  bool sawFormat = false;
  uint16_t encoding = 0;  // the format tag, with an extensible file's subformat resolved
  int channels = -1;
  int64_t rate = 0;
  int bytesPerSample = 0;
  int64_t declaredDataBytes = 0;
  int64_t dataOffset = 0;
};

RiffFacts ReadRiffFacts(FileReader& file) {
  RiffFacts facts;
  const bool rf64 = std::memcmp(file.head(), "RF64", 4) == 0;
  int64_t rf64DataBytes = -1;  // an RF64 file keeps the real data size in its 'ds64' chunk
  int64_t at = 12;
  for (int chunk = 0; chunk < 64; ++chunk) {
    unsigned char ch[8];
    if (!file.ReadAt(at, ch, sizeof ch)) break;
    const int64_t size = Le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char fmt[26] = {};
      if (size < 16 || !file.ReadAt(at + 8, fmt, std::min<int64_t>(size, sizeof fmt))) break;
      facts.sawFormat = true;
      facts.encoding = Le16(fmt);
      facts.channels = Le16(fmt + 2);
      facts.rate = Le32(fmt + 4);
      facts.bytesPerSample = (Le16(fmt + 14) + 7) / 8;
      if (facts.encoding == kWaveExtensible) facts.encoding = size >= 26 ? Le16(fmt + 24) : 0;
    } else if (rf64 && std::memcmp(ch, "ds64", 4) == 0) {
      unsigned char ds64[16];
      if (file.ReadAt(at + 8, ds64, sizeof ds64))
        rf64DataBytes = static_cast<int64_t>(std::min<uint64_t>(Le64(ds64 + 8), uint64_t{1} << 62));
    } else if (std::memcmp(ch, "data", 4) == 0) {
      facts.reachedData = true;
      facts.declaredDataBytes = rf64 && size == 0xFFFFFFFF && rf64DataBytes >= 0 ? rf64DataBytes : size;
      facts.dataOffset = at + 8;
      break;
    }
    at += 8 + size + (size & 1);  // chunks are word-aligned
  }
  return facts;
}

#if TUNELET_WAV_ONLY
// Plain samples straight from the data chunk, whose encoding and size the checks above have already judged.
class WavDecoder {
 public:
  WavDecoder(FileReader& file, const RiffFacts& riff)
      : file_(file),
        encoding_(riff.encoding),
        bytes_(riff.bytesPerSample),
        channels_(riff.channels),
        at_(riff.dataOffset) {}

  int64_t ReadShort(int16_t* dst, int64_t frames) {
    const int64_t want = frames * channels_ * 2;
    file_.Seek(at_, SEEK_SET);
    const int64_t got = file_.Read(dst, want) / (2 * channels_);
    at_ += got * 2 * channels_;
    // The file is little-endian, as is every processor the web build runs on.
    return got;
  }

  int64_t ReadFloat(float* dst, int64_t frames) {
    const int64_t frameBytes = static_cast<int64_t>(bytes_) * channels_;
    raw_.resize(static_cast<std::size_t>(frames * frameBytes));
    file_.Seek(at_, SEEK_SET);
    const int64_t got = file_.Read(raw_.data(), frames * frameBytes) / frameBytes;
    at_ += got * frameBytes;
    const unsigned char* p = raw_.data();
    for (int64_t i = 0; i < got * channels_; ++i, p += bytes_) dst[i] = Sample(p);
    return got;
  }

 private:
  float Sample(const unsigned char* p) const {
    if (encoding_ == kWaveFloat) {
      if (bytes_ == 4) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
      }
      if (bytes_ == 8) {
        double d;
        std::memcpy(&d, p, 8);
        return static_cast<float>(d);
      }
      return 0;
    }
    switch (bytes_) {
      case 1: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
      case 2: return static_cast<float>(static_cast<int16_t>(Le16(p))) / 32768.0f;
      case 3: return static_cast<float>(static_cast<int32_t>(Le32Of24(p))) / 8388608.0f;
      case 4: return static_cast<float>(static_cast<double>(static_cast<int32_t>(Le32(p))) / 2147483648.0);
      default: return 0;
    }
  }
  static uint32_t Le32Of24(const unsigned char* p) {
    const uint32_t v =
        static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    return (v & 0x800000u) ? v | 0xFF000000u : v;
  }

  FileReader& file_;
  uint16_t encoding_;
  int bytes_;
  int channels_;
  int64_t at_;
  std::vector<unsigned char> raw_;
};
#else
struct SndDecoder {
  SNDFILE* sf;
  int64_t ReadShort(int16_t* dst, int64_t frames) { return sf_readf_short(sf, dst, frames); }
  int64_t ReadFloat(float* dst, int64_t frames) { return sf_readf_float(sf, dst, frames); }
};
#endif

std::string Seconds(int64_t frames, int64_t rate) { return std::to_string((frames + rate - 1) / rate) + " s"; }

}  // namespace

int16_t FloatToPcm16(float x) {
  const float s = x * 32768.0f;
  if (!(s == s)) return 0;
  if (s >= 32767.0f) return 32767;
  if (s <= -32768.0f) return -32768;
  return static_cast<int16_t>(std::lrint(s));
}

std::shared_ptr<const AudioClip> LoadAudioClip(const std::filesystem::path& path, std::string* error) {
  FileReader reader;
  std::string why;
  switch (reader.Open(path, &why)) {
    case FileReader::Opened::kOk: break;
    case FileReader::Opened::kNotFound: return Refuse(error, "not found");
    case FileReader::Opened::kNotRegular: return Refuse(error, "not a regular file: " + why);
    case FileReader::Opened::kFailed: return Refuse(error, "cannot open: " + why);
  }
  if (reader.size() == 0) return Refuse(error, "empty");
  if (!HasWaveMagic(reader)) return Refuse(error, "not a WAV file");

  const RiffFacts riff = ReadRiffFacts(reader);
  if (!riff.reachedData) return Refuse(error, "truncated");
  if (!riff.sawFormat) return Refuse(error, "no format chunk before the data");
  if (riff.channels == 0) return Refuse(error, "no channels");
  if (riff.channels > 2) return Refuse(error, "too many channels: " + std::to_string(riff.channels));
  // Compressed encodings inside a WAV (ADPCM, GSM, MPEG, ...) would reach their decoders; plain samples only.
  if ((riff.encoding != kWavePcm && riff.encoding != kWaveFloat) || riff.bytesPerSample < 1 ||
      riff.bytesPerSample > 8) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04x", riff.encoding);
    return Refuse(error, std::string("not PCM or float samples: encoding ") + tag);
  }
  if (riff.rate < kMinSourceRate || riff.rate > kMaxSourceRate)
    return Refuse(error, "unsupported sample rate: " + std::to_string(riff.rate) + " Hz (limit " +
                             std::to_string(kMinSourceRate) + " to " + std::to_string(kMaxSourceRate) + " Hz)");

  // The frames the file really holds, whatever the header promises; the length limit is on these after
  // conversion to the mix rate, decided here so a refused file is never decoded.
  const int channels = riff.channels;
  const int rate = static_cast<int>(riff.rate);
  const int64_t frameBytes = static_cast<int64_t>(riff.bytesPerSample) * channels;
  const int64_t available = std::max<int64_t>(reader.size() - riff.dataOffset, 0);
  bool truncated = riff.declaredDataBytes > available;
  int64_t frames = std::min(riff.declaredDataBytes, available) / frameBytes;
  if (frames == 0) return Refuse(error, truncated ? "truncated" : "empty");
  if (ResampledFrames(frames, rate, kMixRate) > kMaxClipFrames)
    return Refuse(error, "too long: " + Seconds(frames, rate) + " (limit " + std::to_string(kMaxClipSeconds) +
                             " s at " + std::to_string(kMixRate) + " Hz)");

#if TUNELET_WAV_ONLY
  WavDecoder decoder(reader, riff);
  const bool pcm16 = riff.encoding == kWavePcm && riff.bytesPerSample == 2;
#else
  reader.Seek(0, SEEK_SET);  // libsndfile parses from the start
  SF_VIRTUAL_IO io{IoLength, IoSeek, IoRead, IoWrite, IoTell};
  SF_INFO info{};
  SndFile sf(sf_open_virtual(&io, SFM_READ, &info, &reader));
  if (!sf) return Refuse(error, std::string("unreadable: ") + sf_strerror(nullptr));
  // libsndfile read the same header; should it disagree, trust neither.
  if (info.channels != channels || info.samplerate != rate) return Refuse(error, "unreadable: inconsistent header");
  if (info.frames < frames) frames = std::max<sf_count_t>(info.frames, 0);
  if (frames == 0) return Refuse(error, "empty");
  const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  SndDecoder decoder{sf.get()};
#endif

  auto clip = std::make_shared<AudioClip>();
  clip->name = path.stem().string();
  clip->channels = channels;
  const auto ch = static_cast<std::size_t>(channels);

  if (rate == kMixRate && pcm16) {
    // Already what the mixer plays, and its size checked against the file: straight into the clip.
    clip->samples.resize(static_cast<std::size_t>(frames) * ch);
    const int64_t got = std::max<int64_t>(0, decoder.ReadShort(clip->samples.data(), frames));
    if (got < frames) {
      truncated = true;
      clip->samples.resize(static_cast<std::size_t>(got) * ch);
    }
    clip->frames = got;
  } else {
    // Decoded a block at a time into the resampler and from it into the clip: besides the clip itself, memory is
    // a block and the filter, however long the file.
    const int64_t outFrames = rate == kMixRate ? frames : ResampledFrames(frames, rate, kMixRate);
    clip->samples.resize(static_cast<std::size_t>(outFrames) * ch);
    std::size_t written = 0;
    auto store = [&](std::span<const float> block) {
      const std::size_t n = std::min(block.size(), clip->samples.size() - written);
      std::transform(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n),
                     clip->samples.begin() + static_cast<std::ptrdiff_t>(written), FloatToPcm16);
      written += n;
    };
    constexpr int64_t kBlock = 4096;
    std::vector<float> block(static_cast<std::size_t>(kBlock) * ch);
    std::optional<StreamResampler> resampler;
    if (rate != kMixRate) resampler.emplace(channels, rate, kMixRate);
    int64_t got = 0;
    while (got < frames) {
      const int64_t n = decoder.ReadFloat(block.data(), std::min(kBlock, frames - got));
      if (n <= 0) break;
      got += n;
      const std::span<const float> decoded(block.data(), static_cast<std::size_t>(n) * ch);
      store(resampler ? resampler->Push(decoded.data(), n) : decoded);
    }
    if (resampler) store(resampler->Finish());
    if (got < frames) truncated = true;
    clip->samples.resize(written);
    clip->frames = static_cast<int64_t>(written / ch);
  }
  if (clip->frames == 0) return Refuse(error, truncated ? "truncated" : "empty");
  clip->truncated = truncated;
  return clip;
}

bool WriteWav(const std::filesystem::path& file, const float* interleavedStereo, int64_t frames,
              std::string* error) {
  if (frames < 0 || (frames > 0 && interleavedStereo == nullptr)) return Fail(error, "no samples");
#if TUNELET_WAV_ONLY
  // The stream writes the same bytes as libsndfile does for this format.
  WavStream stream;
  if (!stream.Open(file, error)) return false;
  stream.Take(interleavedStereo, frames);
  if (!stream.Close()) return Fail(error, "write failed");
  return true;
#else
  SF_INFO info{};
  info.samplerate = kMixRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SndFile sf(sf_open(file.c_str(), SFM_WRITE, &info));
  if (!sf) return Fail(error, std::string("cannot create: ") + sf_strerror(nullptr));
  constexpr int64_t kPiece = 4096;
  std::array<int16_t, 2 * kPiece> pcm;
  for (int64_t at = 0; at < frames; at += kPiece) {
    const int64_t n = std::min(kPiece, frames - at);
    const float* src = interleavedStereo + 2 * at;
    std::transform(src, src + 2 * n, pcm.begin(), FloatToPcm16);
    if (sf_writef_short(sf.get(), pcm.data(), n) != n) return Fail(error, "write failed");
  }
  if (sf_close(sf.release()) != 0) return Fail(error, "write failed");
  return true;
#endif
}

}  // namespace Quillmark::Platform
