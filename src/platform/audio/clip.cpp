#include "platform/audio/clip.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/audio/resampler.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Quillmark::Platform {

void KeepFreedClipPagesInTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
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

// libsndfile reads through this. The file's first block is read once up front and serves the header parsing
// (ours and libsndfile's) from memory; later reads go straight from the file into the caller's buffer, and seeks
// are only bookkeeping until a read needs them. Header parsing thus costs no system calls, and the samples of a
// 16-bit file land in the clip with a single read.
class FileReader {
 public:
  ~FileReader() {
    if (file_) std::fclose(file_);
  }

  // Returns false with errno set if the file cannot be opened or read.
  bool Open(const std::filesystem::path& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);  // we buffer the header ourselves; no copy through stdio for the rest
    headLength_ = static_cast<int64_t>(std::fread(head_.data(), 1, head_.size(), file_));
    if (std::ferror(file_)) return false;
    filePos_ = headLength_;
    if (headLength_ < static_cast<int64_t>(head_.size())) {
      size_ = headLength_;
      return true;
    }
    if (std::fseek(file_, 0, SEEK_END) != 0) return false;
    size_ = filePos_ = std::ftell(file_);
    return size_ >= 0;
  }

  int64_t size() const { return size_; }
  int64_t tell() const { return pos_; }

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
      if (filePos_ != pos_ && std::fseek(file_, static_cast<long>(pos_), SEEK_SET) != 0) return done;
      const auto got =
          static_cast<int64_t>(std::fread(out + done, 1, static_cast<std::size_t>(count - done), file_));
      pos_ += got;
      filePos_ = pos_;
      done += got;
    }
    return done;
  }

  // Reads exactly `n` bytes at `offset`, or returns false.
  bool ReadAt(int64_t offset, void* dst, int64_t n) {
    Seek(offset, SEEK_SET);
    return Read(dst, n) == n;
  }

 private:
  std::FILE* file_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;      // where libsndfile believes it is
  int64_t filePos_ = 0;  // where the FILE really is
  std::array<unsigned char, 4096> head_{};
  int64_t headLength_ = 0;
};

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

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// What a RIFF/WAVE file's own chunk headers say. libsndfile quietly shortens a data chunk that runs past the end
// of the file, so this is how a truncated WAV is told apart from a short one.
struct RiffFacts {
  bool isWave = false;
  bool reachedData = false;  // walked the chunks up to 'data' before the file ended
  int channels = -1;         // from 'fmt ', if seen
  int64_t declaredDataBytes = 0;
  int64_t dataOffset = 0;
};

RiffFacts ReadRiffFacts(FileReader& file) {
  RiffFacts facts;
  unsigned char head[12];
  if (!file.ReadAt(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return facts;
  facts.isWave = true;
  int64_t at = 12;
  for (int chunk = 0; chunk < 64; ++chunk) {
    unsigned char ch[8];
    if (!file.ReadAt(at, ch, sizeof ch)) break;
    const int64_t size = Le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char fmt[4];
      if (file.ReadAt(at + 8, fmt, sizeof fmt)) facts.channels = Le16(fmt + 2);
    } else if (std::memcmp(ch, "data", 4) == 0) {
      facts.reachedData = true;
      facts.declaredDataBytes = size;
      facts.dataOffset = at + 8;
      break;
    }
    at += 8 + size + (size & 1);  // chunks are word-aligned
  }
  return facts;
}

// Bytes per sample of uncompressed encodings, or 0 where the data is compressed (size says nothing then).
// FLAC reports its sample width as the subtype, so the container decides first.
int PcmBytesPerSample(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG) return 0;
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

// Reads every frame as float. Uncompressed data gets one buffer of the checked size; compressed data is read in
// pieces, so a header that lies about its length cannot make us allocate for it.
bool ReadFloats(SNDFILE* sf, int channels, int64_t expectFrames, bool sized, int64_t capFrames,
                std::vector<float>* out, int64_t* framesRead) {
  const auto ch = static_cast<std::size_t>(channels);
  if (sized) {
    out->resize(static_cast<std::size_t>(expectFrames) * ch);
    *framesRead = std::max<sf_count_t>(0, sf_readf_float(sf, out->data(), expectFrames));
    out->resize(static_cast<std::size_t>(*framesRead) * ch);
    return true;
  }
  constexpr int64_t kPiece = 16384;
  int64_t total = 0;
  for (;;) {
    if (total > capFrames) return false;  // decoded past the cap: stop before holding any more of it
    out->resize(static_cast<std::size_t>(total + kPiece) * ch);
    const sf_count_t got = sf_readf_float(sf, out->data() + static_cast<std::size_t>(total) * ch, kPiece);
    if (got <= 0) break;
    total += got;
  }
  out->resize(static_cast<std::size_t>(total) * ch);
  *framesRead = total;
  return true;
}

std::string TooLong(double seconds) {
  return "too long: " + std::to_string(static_cast<long long>(std::ceil(seconds))) + " s";
}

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
  if (!reader.Open(path)) {
    const int cause = errno;
    std::error_code ec;
    if (cause == ENOENT || !std::filesystem::exists(path, ec)) return Refuse(error, "not found");
    if (cause == EISDIR || !std::filesystem::is_regular_file(path, ec)) return Refuse(error, "not a file");
    return Refuse(error, "cannot open");
  }
  if (reader.size() == 0) return Refuse(error, "empty");
  const RiffFacts riff = ReadRiffFacts(reader);
  reader.Seek(0, SEEK_SET);  // libsndfile parses from the start
  if (riff.channels == 0) return Refuse(error, "no channels");

  SF_VIRTUAL_IO io{IoLength, IoSeek, IoRead, IoWrite, IoTell};
  SF_INFO info{};
  SndFile sf(sf_open_virtual(&io, SFM_READ, &info, &reader));
  if (!sf) {
    const int code = sf_error(nullptr);
    if (riff.isWave && !riff.reachedData) return Refuse(error, "truncated");
    if (code == SF_ERR_UNRECOGNISED_FORMAT) return Refuse(error, "not a sound file");
    return Refuse(error, std::string("unreadable: ") + sf_strerror(nullptr));
  }

  if (info.channels <= 0) return Refuse(error, "no channels");
  if (info.channels > 2) return Refuse(error, "too many channels: " + std::to_string(info.channels));
  if (info.samplerate < kMinSourceRate || info.samplerate > kMaxSourceRate)
    return Refuse(error, "unsupported sample rate: " + std::to_string(info.samplerate) + " Hz");

  const int channels = info.channels;
  const int rate = info.samplerate;
  // The header's frame count, held against the bytes actually in the file before anything is allocated.
  int64_t frames = std::max<sf_count_t>(info.frames, 0);
  bool truncated = false;
  if (riff.reachedData) {
    const int64_t available = std::max<int64_t>(reader.size() - riff.dataOffset, 0);
    truncated = riff.declaredDataBytes > available;
  }
  const int bytesPerSample = PcmBytesPerSample(info.format);
  if (bytesPerSample > 0) {
    const int64_t fits = reader.size() / (static_cast<int64_t>(bytesPerSample) * channels);
    if (frames > fits) {
      frames = fits;
      truncated = true;
    }
  }
  if (frames == 0 && bytesPerSample > 0) return Refuse(error, truncated ? "truncated" : "empty");
  const int64_t capFrames = static_cast<int64_t>(kMaxClipSeconds) * rate;
  if (frames > capFrames) return Refuse(error, TooLong(static_cast<double>(frames) / rate));

  auto clip = std::make_shared<AudioClip>();
  clip->name = path.stem().string();
  clip->channels = channels;

  if (rate == kMixRate && bytesPerSample == 2 && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
    // Already what the mixer plays, and its size checked against the file: straight into the clip.
    clip->samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    const int64_t got = std::max<sf_count_t>(0, sf_readf_short(sf.get(), clip->samples.data(), frames));
    if (got < frames) {
      truncated = true;
      clip->samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels));
    }
    clip->frames = got;
  } else {
    std::vector<float> decoded;
    int64_t got = 0;
    if (!ReadFloats(sf.get(), channels, frames, bytesPerSample > 0, capFrames, &decoded, &got))
      return Refuse(error, "too long: over " + std::to_string(kMaxClipSeconds) + " s");
    if (got < frames) truncated = true;
    if (rate != kMixRate) decoded = Resample(decoded.data(), got, channels, rate, kMixRate);
    clip->frames = static_cast<int64_t>(decoded.size()) / channels;
    clip->samples.resize(decoded.size());
    std::transform(decoded.begin(), decoded.end(), clip->samples.begin(), FloatToPcm16);
  }
  if (clip->frames == 0) return Refuse(error, truncated ? "truncated" : "empty");
  clip->truncated = truncated;
  return clip;
}

bool WriteWav(const std::filesystem::path& file, const float* interleavedStereo, int64_t frames,
              std::string* error) {
  if (frames < 0 || (frames > 0 && interleavedStereo == nullptr)) return Fail(error, "no samples");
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
}

}  // namespace Quillmark::Platform
