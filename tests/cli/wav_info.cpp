/*
 * Loads a whole file into memory and walks its RIFF chunks from byte 12, filling a WavInfo from
 * the format chunk and the first data chunk; what is not found keeps its default.
 */
#include "wav_info.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Quillmark::Tunelet::TestSupport {

WavInfo ReadWavInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b(std::istreambuf_iterator<char>(in), {});
  // Little-endian. Each byte passes through uint8_t so that one above 127 is not sign-extended.
  // Neither reader checks bounds, so the caller must.
  const auto u16 = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[i])) | static_cast<uint32_t>(static_cast<uint8_t>(b[i + 1]))
                                                                   << 8;
  };
  const auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
  WavInfo w;
  w.fileBytes = static_cast<int64_t>(b.size());
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  w.riff = true;
  w.riffBytes = u32(4);
  for (size_t i = 12; i + 8 <= b.size();) {
    const std::string id = b.substr(i, 4);
    const uint32_t size = u32(i + 4);
    // The bits field ends at i + 24, beyond the 8 header bytes the loop has checked.
    if (id == "fmt " && i + 24 <= b.size()) {
      w.channels = static_cast<int>(u16(i + 10));
      w.rate = static_cast<int>(u32(i + 12));
      w.bits = static_cast<int>(u16(i + 22));
    } else if (id == "data") {
      w.declaredDataBytes = size;
      // With 1000 bytes declared and 600 left after the chunk header, this gives 600.
      w.dataBytes = std::min<int64_t>(size, static_cast<int64_t>(b.size() - i - 8));
      break;  // the sound; whatever follows it in a file cut off mid-write is not a chunk
    }
    i += 8 + size + (size & 1);  // chunks are padded to an even length
  }
  return w;
}

}  // namespace Quillmark::Tunelet::TestSupport
