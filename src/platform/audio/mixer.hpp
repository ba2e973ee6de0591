// The host's mixer: sums every playing voice into kMixRate interleaved stereo float, ending in a soft limiter. The
// summing itself is the render side's (mix_renderer.hpp); this is the control side and the ring between them.
//
// Two sides. The control side (Play, SetVolume, Stop, IsPlaying, Collect, PlayingCount) belongs to one thread, the
// game's. The render side (Render) belongs to one other thread, or the same one. They share only a lock-free
// command ring (control -> render) and per-voice atomics (render -> control), so Render never locks, allocates,
// frees or does I/O. The control side keeps each voice's clip alive and lets go of it only once the render side
// has said it is done with the voice, so the render never reads a freed clip.
//
// Sound: a voice sounds from the first frame of the next Render at its volume (no fade-in). Volume changes ramp
// linearly across the next Render block. Stop fades out over kStopRampFrames. Mono clips feed both channels at
// full volume (mono sample s at volume 1 gives L = R = s / 32768); stereo clips keep their channels.
//
// Limits, and what happens at them:
// - All kMaxVoices slots busy: Play steals the voice that started first; it fades out over kStealRampFrames while
//   the new voice starts at once in its slot. The stolen voice's id stops playing at once.
// - Command ring full (the render side has not run for a long time): Play returns 0 and nothing is kept; a Stop or
//   SetVolume is kept on the control side (latest volume wins) and sent by the next control call that finds room,
//   so no stop is ever lost. Collect() is such a call; the host calls it every frame.
// Nothing ever blocks.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_constants.hpp"
#include "platform/audio/clip.hpp"
#include "platform/audio/mix_renderer.hpp"

namespace Quillmark::Platform {

class Mixer {
 public:
  // Low 32 bits: slot; high 32 bits: that slot's generation (never 0), so a stale id never reaches a reused slot.
  using VoiceId = uint64_t;  // 0 is "none"

  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // --- control side ---
  // Starts `clip` from frame 0 at `volume` (clamped to 0..1, NaN is 0). A null or empty clip plays nothing: 0.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
  void SetVolume(VoiceId id, float volume);  // clamped 0..1; ramps across the next block. Stale ids are ignored.
  void Stop(VoiceId id);                     // fades out over kStopRampFrames. Stale ids are ignored.
  // True from Play until Stop, or until the render has passed the end of a non-looping clip (on one thread: as
  // soon as that Render returns).
  bool IsPlaying(VoiceId id) const;
  // Lets go of the clips of voices the render has finished with, and sends any commands the ring had no room for.
  void Collect();
  int PlayingCount() const;

  // --- render side ---
  // Writes `frames` interleaved stereo frames. Any block size from 1 frame up; a device asks for at most
  // kMaxDeviceBlockFrames.
  void Render(float* interleavedStereo, int frames);

  // --- a render side elsewhere (the page's audio worklet runs a MixRenderer of its own) ---
  // The next command for it, with the clip a Play needs (empty when a steal has already replaced that voice);
  // false when none waits. Taking commands is Render's job otherwise: a mixer is rendered one way or the other.
  bool TakeCommand(MixCommand& command, std::shared_ptr<const AudioClip>* clip);
  // What that render side reported (MixReports): the control side then treats it as its own render's word.
  void HeardFinished(int slot, uint32_t gen);
  void HeardRetired(uint64_t seq);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quillmark::Platform
