// SDL's audio as a sound device: kMixRate float stereo, whose callback renders the mixer. SDL converts to what
// the hardware takes, so the callback always sees the mixer's own format and block size. It can pause as well as
// close; closing is its best rest (nothing of SDL's audio runs then).
#pragma once

#include <SDL.h>

#include "platform/audio/mixer.hpp"
#include "platform/audio/sink_table.hpp"
#include "platform/audio/sound_device.hpp"

namespace Quillmark::Platform::Sdl {

class SdlSoundDevice final : public SoundDevice {
 public:
  SdlSoundDevice(Mixer& mixer, int bufferFrames, RenderObserver observer = {});
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  bool Open(std::string* error) override;
  void Close() override;
  bool Lost(std::string* why) override;
  bool CanRest(AudioRest how) const override { return how == AudioRest::Pause || EveryDeviceCan(how); }
  void SetResting(AudioRest how, bool resting) override;

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  Mixer& mixer_;
  int bufferFrames_;
  RenderObserver observer_;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace Quillmark::Platform::Sdl
