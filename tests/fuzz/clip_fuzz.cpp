// Any bytes as a sound file, through the clip loader's public entry point: it must refuse or load, never crash,
// and a clip it hands out must be
// one the mixer can play as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "memory_file.hpp"
#include "platform/audio/audio_constants.hpp"
#include "platform/audio/clip.hpp"

// libsndfile gives up on an Ogg stream whose Vorbis headers are malformed without freeing what libvorbis set up
// for them (5.7 KB from vorbis_info_init, in libsndfile 1.2.0); a refused file has nothing of ours left to free,
// so that library's own leaks are not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Quillmark::Platform;
  static tunelet_fuzz::MemoryFile file;
  file.Set(data, size);
  std::string error;
  const auto clip = LoadAudioClip(file.path(), &error);
  if (!clip) {
    tunelet_fuzz::Check(!error.empty(), "a refused file has a reason");
    return 0;
  }
  using tunelet_fuzz::Check;
  Check(clip->channels == 1 || clip->channels == 2, "mono or stereo");
  Check(clip->frames > 0, "a loaded clip has frames");
  // A second of slack for what resampling a clip right at the cap may add.
  Check(clip->frames <= int64_t{kMaxClipSeconds + 1} * kMixRate, "within the length cap");
  Check(clip->samples.size() == static_cast<size_t>(clip->frames) * static_cast<size_t>(clip->channels),
        "samples hold frames x channels");
  return 0;
}
