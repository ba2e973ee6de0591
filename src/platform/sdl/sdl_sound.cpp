/*
 * The device can be opened and closed repeatedly, while SDL's audio subsystem starts with the
 * first Open and stays up until destruction. Between Open and Close, SDL's audio thread pulls
 * blocks from the mixer through Callback and shows each one to the observer, if there is one.
 */
#include "platform/sdl/sdl_sound.hpp"

#include <algorithm>

namespace Quillmark::Platform::Sdl {

SdlSoundDevice::SdlSoundDevice(Mixer& mixer, int bufferFrames, RenderObserver observer)
    : mixer_(mixer), bufferFrames_(bufferFrames), observer_(observer) {}

SdlSoundDevice::~SdlSoundDevice() {
  Close();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundDevice::Open(std::string* error) {
  if (device_) return true;
  // SDL counts these starts, so a retry after a failed open must not add another: the destructor
  // quits just once.
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    subsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames_, kMinDeviceBlockFrames, kMaxDeviceBlockFrames));
  want.callback = &SdlSoundDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSoundDevice::Close() {
  // Closing waits for a running callback to return, so the mixer outlives every render.
  if (device_) SDL_CloseAudioDevice(device_);
  // Zero makes a second Close harmless and lets the next Open get a new device.
  device_ = 0;
}

// Only reports the loss: device_ stays set, and Open would return true at once, until Close is
// called.
bool SdlSoundDevice::Lost(std::string* why) {
  // SDL stops a device whose hardware went away; ours is otherwise playing or paused.
  if (!device_ || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return false;
  if (why) *why = "the audio device was removed";
  return true;
}

void SdlSoundDevice::SetResting(AudioRest how, bool resting) {
  // Any way of resting other than Pause leaves the device untouched here.
  if (device_ && how == AudioRest::Pause) SDL_PauseAudioDevice(device_, resting ? 1 : 0);
}

void SdlSoundDevice::Callback(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<SdlSoundDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  device->mixer_.Render(out, frames);
  if (device->observer_.see) device->observer_.see(out, frames, device->observer_.context);
}

}  // namespace Quillmark::Platform::Sdl
