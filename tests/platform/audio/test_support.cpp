/*
 * Makes the inputs for the audio tests and measures what comes back. Inputs are temporary folders,
 * WAV images assembled byte by byte, files encoded through libsndfile, sine tones and in-memory
 * clips; the measurements are a least-squares sine fit and an RMS level. Multichannel audio is
 * interleaved throughout, so sample c of frame i sits at i * channels + c, and lengths and ranges
 * count frames. File and encoder failures are thrown as runtime_error.
 */
#include "test_support.hpp"

#include <sndfile.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <type_traits>

namespace tunelet_audio_test {

using Quillmark::Platform::AudioClip;

TempDir::TempDir() {
  // The process id separates test programs running at once, and the atomic counter separates
  // folders within one process, even across threads.
  static std::atomic<int> serial{0};
  path_ = std::filesystem::temp_directory_path() /
          ("tunelet_audio_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing a filesystem error, which would end
  // the program if it left a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

namespace {
// Shifting emits the low byte first on any host, as RIFF requires: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

// Fields go in unchecked, so a header can contradict its payload. A negative declaredDataBytes
// means the payload's real size; any other value changes only the data chunk's length, since the
// RIFF size still follows the payload.
std::vector<uint8_t> Forge(const WavForgery& w) {
  const auto dataBytes =
      static_cast<uint32_t>(w.declaredDataBytes < 0 ? static_cast<int64_t>(w.payload.size()) : w.declaredDataBytes);
  std::vector<uint8_t> v;
  PutTag(v, "RIFF");
  // 36 is what follows this field before the payload: 4 for WAVE, 24 for the fmt chunk with its
  // header, 8 for the data header.
  Put32(v, static_cast<uint32_t>(36 + w.payload.size()));
  PutTag(v, "WAVE");
  PutTag(v, "fmt ");
  Put32(v, 16);
  Put16(v, w.formatTag);
  Put16(v, w.channels);
  Put32(v, w.rate);
  // Bytes per frame: 2 channels of 16 bits give 4, so 44100 Hz declares 176400 bytes per second.
  const uint16_t blockAlign = static_cast<uint16_t>(w.channels * w.bits / 8);
  Put32(v, w.rate * blockAlign);
  Put16(v, blockAlign);
  Put16(v, w.bits);
  PutTag(v, "data");
  Put32(v, dataBytes);
  for (uint8_t b : w.payload) v.push_back(b);
  return v;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> v;
  for (int16_t s : samples) Put16(v, static_cast<uint16_t>(s));
  return v;
}

namespace {
template <class Sample>
void WriteWith(const std::filesystem::path& file, int format, int rate, int channels,
               const std::vector<Sample>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) throw std::runtime_error("cannot create " + file.string() + ": " + sf_strerror(nullptr));
  // Integer division drops an incomplete last frame: 5 stereo samples write 2 frames.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  sf_count_t wrote = 0;
  if constexpr (std::is_same_v<Sample, float>)
    wrote = sf_writef_float(sf, interleaved.data(), frames);
  else
    wrote = sf_writef_short(sf, interleaved.data(), frames);
  // Closed before the check so that the throw can't leak the handle.
  sf_close(sf);
  if (wrote != frames) throw std::runtime_error("short write to " + file.string());
}
}  // namespace

void WriteSoundFile(const std::filesystem::path& file, int format, int rate, int channels,
                    const std::vector<float>& interleaved) {
  WriteWith(file, format, rate, channels, interleaved);
}

void WriteSoundFile(const std::filesystem::path& file, int format, int rate, int channels,
                    const std::vector<int16_t>& interleaved) {
  WriteWith(file, format, rate, channels, interleaved);
}

std::vector<float> Sine(double hz, int rate, int64_t frames, double amplitude, int channels) {
  std::vector<float> out(static_cast<std::size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(i * channels + c)] =
          static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return out;
}

// Fitting sine and cosine together finds any phase without a search. The constant term absorbs DC,
// keeping it out of the residual. The range is [from, to) and needs enough distinct phases, or the
// determinant is zero and the division fails.
SineFit FitSine(const std::vector<float>& x, int channels, int channel, double hz, int rate, int64_t from,
                int64_t to) {
  // Normal equations for [sin, cos, 1]; 3x3, solved by Cramer's rule.
  double m[3][3] = {};
  double r[3] = {};
  for (int64_t i = from; i < to; ++i) {
    const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    const double basis[3] = {std::sin(w), std::cos(w), 1.0};
    const double y = x[static_cast<std::size_t>(i * channels + channel)];
    for (int a = 0; a < 3; ++a) {
      r[a] += basis[a] * y;
      for (int b = 0; b < 3; ++b) m[a][b] += basis[a] * basis[b];
    }
  }
  auto det = [](const double k[3][3]) {
    return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
           k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
  };
  const double d = det(m);
  double coef[3];
  for (int c = 0; c < 3; ++c) {
    double k[3][3];
    // Column c is replaced by the right-hand side to solve for coefficient c.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) k[a][b] = b == c ? r[a] : m[a][b];
    coef[c] = det(k) / d;
  }
  double err = 0;
  for (int64_t i = from; i < to; ++i) {
    const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    const double fit = coef[0] * std::sin(w) + coef[1] * std::cos(w) + coef[2];
    const double e = x[static_cast<std::size_t>(i * channels + channel)] - fit;
    err += e * e;
  }
  // The two parts are at right angles, so 0.3 and 0.4 mean amplitude 0.5.
  return {std::hypot(coef[0], coef[1]), std::sqrt(err / static_cast<double>(to - from))};
}

// DC counts here, unlike in FitSine; an empty range divides zero by zero and gives NaN.
double Rms(const std::vector<float>& x, int channels, int channel, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t i = from; i < to; ++i) {
    const double v = x[static_cast<std::size_t>(i * channels + channel)];
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

std::shared_ptr<const AudioClip> MakeClip(int channels, std::vector<int16_t> samples) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "test";
  clip->channels = channels;
  clip->frames = static_cast<int64_t>(samples.size()) / channels;
  clip->samples.assign(samples.begin(), samples.end());
  return clip;
}

std::shared_ptr<const AudioClip> ConstantClip(int channels, int64_t frames, int16_t value) {
  return MakeClip(channels, std::vector<int16_t>(static_cast<std::size_t>(frames * channels), value));
}

// Output is stereo. The last block is cut to fit: 1000 frames by 256 render as 256, 256, 256 and
// 232. A block of zero would loop forever.
std::vector<float> RenderFrames(Quillmark::Platform::Mixer& mixer, int64_t frames, int block) {
  std::vector<float> out(static_cast<std::size_t>(frames * 2));
  for (int64_t at = 0; at < frames; at += block) {
    const int n = static_cast<int>(std::min<int64_t>(block, frames - at));
    mixer.Render(out.data() + at * 2, n);
  }
  return out;
}

}  // namespace tunelet_audio_test
