// Any bytes as a sound file, through the clip loader's public entry point: it must refuse or load, never crash,
// and a clip it hands out must be one the mixer can play as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "memory_file.hpp"
#include "platform/audio/audio_constants.hpp"
#include "platform/audio/clip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Quillmark::Platform;
  static tunelet_fuzz::MemoryFile file;
  file.Set(data, size);
  std::string error;
  const auto clip = LoadAudioClip(file.path(), &error);
  using tunelet_fuzz::Check;
  if (!clip) {
    Check(!error.empty(), "a refused file has a reason");
    return 0;
  }
  Check(clip->channels == 1 || clip->channels == 2, "mono or stereo");
  Check(clip->frames > 0, "a loaded clip has frames");
  Check(clip->frames <= kMaxClipFrames, "within the length cap after conversion");
  Check(clip->samples.size() == static_cast<size_t>(clip->frames) * static_cast<size_t>(clip->channels),
        "samples hold frames x channels");
  return 0;
}
