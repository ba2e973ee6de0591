// The mixer's render side: the voice table, the mix buses and the master stage, driven by commands from the
// control side (mixer.hpp). Natively it lives inside the Mixer and takes its commands from the Mixer's ring on
// whatever thread renders; on the page it runs alone, built into a small module of its own inside the browser's
// audio worklet, and takes the same commands from the worklet's port. Either way the same code makes the sound.
//
// Promises: Apply and Render never allocate, lock, free or do I/O (everything is sized when the renderer is made);
// a voice's samples are never read after Finished has been said for it; fades of stolen voices are retired, and
// said so, strictly in the order of their steals.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform {

// One control-side command, trivially copyable so it can cross a ring or a message port.
struct MixCommand {
  enum Kind : uint8_t { kPlay, kSetVolume, kStop };
  const int16_t* samples;  // kPlay: the clip's samples, alive until the voice is Finished
  int64_t frames;
  uint64_t stealSeq;  // nonzero: this Play takes a busy slot, whose voice fades out on the side
  float volume;
  uint32_t gen;
  uint16_t slot;
  Kind kind;
  uint8_t channels;
  bool loop;
};

// What the render side tells the control side. Called from Apply and Render, so implementations must not block.
class MixReports {
 public:
  virtual ~MixReports() = default;
  // The voice of `slot` at generation `gen` is over; its samples are never read again.
  virtual void Finished(int slot, uint32_t gen) = 0;
  // Every stolen voice's fade up to steal `seq` is over.
  virtual void Retired(uint64_t seq) = 0;
};

class MixRenderer {
 public:
  explicit MixRenderer(MixReports& reports);
  MixRenderer(const MixRenderer&) = delete;
  MixRenderer& operator=(const MixRenderer&) = delete;

  void Apply(const MixCommand& c);
  // Writes `frames` interleaved stereo frames; any block size from 1 frame up.
  void Render(float* interleavedStereo, int frames);
  // Voices and fades still sounding.
  bool Sounding() const { return activeMono + activeStereo > 0; }

  // Its records of a voice and of a stolen voice's fade, defined where they are used (mix_renderer.cpp).
  struct Voice;
  struct FadingVoice;

 private:
  bool Active(int s) const { return (activeMask[s >> 6] >> (s & 63)) & 1u; }
  void CountBus(int channels, int delta) { (channels == 1 ? activeMono : activeStereo) += delta; }
  void Activate(int s);
  void Deactivate(int s);
  void Finish(int s);
  void RetireFadingHead();
  void RetireFinishedFades();
  void StartVoice(const MixCommand& c);
  void BeginBlock(int frames);
  void RenderChunk(float* out, int n);

  static constexpr int kMaskWords = kMaxVoices / 64;
  MixReports& reports_;
  std::vector<Voice> voices;
  uint64_t activeMask[kMaskWords] = {};
  int activeMono = 0;  // voices and fading voices feeding each bus
  int activeStereo = 0;
  std::vector<FadingVoice> fading;
  int fadingHead = 0;
  int fadingCount = 0;
  std::vector<float> monoBus = std::vector<float>(kRenderChunkFrames);
  std::vector<float> stereoBus = std::vector<float>(2 * kRenderChunkFrames);

 public:
  ~MixRenderer();
};

}  // namespace Quillmark::Platform
