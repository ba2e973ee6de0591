// Reads back the header fields of a RIFF WAVE file, for the tests of --audio-out.
#pragma once

#include <cstdint>
#include <string>

namespace Quillmark::Tunelet::TestSupport {

struct WavInfo {
  bool riff = false;  // a RIFF WAVE file at all
  int channels = 0, rate = 0, bits = 0;
  int64_t dataBytes = -1;  // -1: no data chunk
  // What the header says, as a file cut off while it was written may hold more or fewer bytes than that.
  int64_t riffBytes = -1, declaredDataBytes = -1;
  int64_t fileBytes = 0;
};

WavInfo ReadWavInfo(const std::string& path);

}  // namespace Quillmark::Tunelet::TestSupport
