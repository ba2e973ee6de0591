// web-samples: the instrument clips as the page ships them. The page is fetched over the network, and the clips
// are nearly all of it, so each is resampled from the mix rate to a lower one (24 kHz: nothing above 12 kHz is
// kept, which the toy's bright instruments lose a little air to, the melody none) by the loader's own resampler,
// its near-silent tail trimmed as the renderer trims it, and made a 16-bit mono WAV. The eight clips of a bank go
// into one file, <bank>.bank, so the page fetches a bank in one request: for each clip its file name and a
// newline, the WAV file's 44-byte header, and then its samples packed so that a general compressor finds them:
// each sample as its difference from the one before (wrapping in 16 bits), all the low bytes of those, then all
// the high bytes. That is lossless, and a quarter smaller once gzipped than the plain samples; the page unpacks
// each clip back into the WAV file it was, and the loader brings it back to the mix rate when it loads it.
//
//   web-samples IN_DIR OUT_DIR [RATE]     (IN_DIR: a build's assets/Audio/Instruments)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/note_names.hpp"
#include "dsp.h"
#include "platform/audio/audio_constants.hpp"
#include "platform/audio/clip.hpp"
#include "platform/audio/resampler.hpp"

namespace {

namespace fs = std::filesystem;
using Quillmark::Platform::kMixRate;

// The renderer's own floor and fade: what lies below it was already judged inaudible.
constexpr double kTailFloorDb = -60.0;
constexpr double kFadeSeconds = 0.015;

// The bank a clip belongs to: its stem without the note's ending (the longest ending first: "c2" before "c").
std::string BankOf(const std::string& stem) {
  std::string_view best;
  for (const auto& note : Quillmark::Tunelet::kNotes)
    if (note.sampleSuffix.size() > best.size() && stem.size() > note.sampleSuffix.size() &&
        stem.ends_with(note.sampleSuffix))
      best = note.sampleSuffix;
  return stem.substr(0, stem.size() - best.size());
}

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A plain 16-bit mono PCM WAV's header, and its samples packed as above.
std::string PackedWav(const std::vector<float>& mono, int rate) {
  std::string out = "RIFF";
  const auto dataBytes = static_cast<uint32_t>(mono.size() * 2);
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<uint32_t>(rate), 4);
  PutLe(out, static_cast<uint32_t>(rate * 2), 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  std::string low(mono.size(), '\0'), high(mono.size(), '\0');
  uint16_t previous = 0;
  for (std::size_t i = 0; i < mono.size(); ++i) {
    const auto sample = static_cast<uint16_t>(Quillmark::Platform::FloatToPcm16(mono[i]));
    const auto delta = static_cast<uint16_t>(sample - previous);
    previous = sample;
    low[i] = static_cast<char>(delta & 0xff);
    high[i] = static_cast<char>(delta >> 8);
  }
  return out + low + high;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: web-samples IN_DIR OUT_DIR [RATE]\n");
    return 2;
  }
  const fs::path in = argv[1], out = argv[2];
  const int rate = argc == 4 ? std::atoi(argv[3]) : 24000;
  if (rate < Quillmark::Platform::kMinSourceRate || rate > kMixRate) {
    std::fprintf(stderr, "web-samples: the rate must lie from %d to %d Hz\n", Quillmark::Platform::kMinSourceRate,
                 kMixRate);
    return 2;
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(in, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path());
  if (ec || files.empty()) {
    std::fprintf(stderr, "web-samples: no clips in %s\n", in.c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  std::map<std::string, std::string> banks;
  int64_t inBytes = 0, outBytes = 0;
  for (const fs::path& file : files) {
    std::string error;
    const auto clip = Quillmark::Platform::LoadAudioClip(file, &error);
    if (!clip || clip->truncated) {
      std::fprintf(stderr, "web-samples: %s: %s\n", file.c_str(), clip ? "truncated" : error.c_str());
      return 1;
    }
    // Both channels of a stereo clip are summed at half: the page's clips are mono.
    std::vector<float> mono(static_cast<std::size_t>(clip->frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
      float s = 0;
      for (int c = 0; c < clip->channels; ++c) s += clip->samples[i * clip->channels + c] / 32768.0f;
      mono[i] = s / static_cast<float>(clip->channels);
    }
    std::vector<float> low = Quillmark::Platform::Resample(mono.data(), clip->frames, 1, kMixRate, rate);
    tunelet::samples::trim_tail(low, kTailFloorDb, static_cast<std::size_t>(kFadeSeconds * rate));
    const std::string wav = PackedWav(low, rate);
    inBytes += static_cast<int64_t>(fs::file_size(file));
    outBytes += static_cast<int64_t>(wav.size());
    std::string& bank = banks[BankOf(file.stem().string())];
    bank += file.filename().string() + "\n";
    bank += wav;
  }

  fs::create_directories(out, ec);
  for (const auto& [name, bytes] : banks) {
    // Beside the destination first, then renamed: an interrupted build leaves no half bank.
    const fs::path target = out / (name + ".bank"), temp = out / (name + ".bank.part");
    {
      std::ofstream f(temp, std::ios::binary | std::ios::trunc);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!f) {
        std::fprintf(stderr, "web-samples: cannot write %s\n", temp.c_str());
        return 1;
      }
    }
    fs::rename(temp, target, ec);
    if (ec) {
      std::fprintf(stderr, "web-samples: cannot write %s: %s\n", target.c_str(), ec.message().c_str());
      return 1;
    }
  }
  std::printf("web-samples: %zu clips in %zu banks at %d Hz: %.2f MB from %.2f MB\n", files.size(), banks.size(),
              rate, static_cast<double>(outBytes) / 1e6, static_cast<double>(inBytes) / 1e6);
  return 0;
}
