// The sound card: an SDL audio device at kMixRate, float stereo, whose callback runs the mixer's render side.
// When there is no device the mixer is rendered on the main thread instead and the sound goes nowhere, so voices
// still end and the app behaves the same, silently.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/audio/mixer.hpp"
#include "platform/sdl/window_options.hpp"

namespace Quillmark::Platform::Sdl {

class AudioDevice {
 public:
  using Observer = void (*)(const float* interleavedStereo, int frames, void* context);
  // `observer`, when given, sees each rendered block on the audio thread (the benches time sound with it).
  AudioDevice(Mixer& mixer, int bufferFrames, AudioRest rest = AudioRest::Close, Observer observer = nullptr,
              void* observerContext = nullptr);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // An SDL_AUDIODEVICEREMOVED event: ours gone means reopening on whatever device is there now.
  void OnDeviceRemoved(SDL_AudioDeviceID which);
  // Without a device: renders `seconds` of mix on this thread and drops it.
  void RenderSilently(double seconds);
  // The app rests, or a sound is queued after a rest; what happens is the AudioRest chosen.
  void Rest();
  void Wake();

 private:
  bool Open(bool reportFailure);
  static void Callback(void* self, Uint8* stream, int bytes);

  Mixer& mixer_;
  int bufferFrames_;
  AudioRest rest_;
  Observer observer_;
  void* observerContext_;
  SDL_AudioDeviceID device_ = 0;
  std::vector<float> scratch_;
  double owedFrames_ = 0;
  bool resting_ = false;
};

}  // namespace Quillmark::Platform::Sdl
