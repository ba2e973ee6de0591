/*
 * Sound leaves the mixer by one of two paths: SDL's audio thread calls Callback while a device is
 * playing, or the caller of RenderSilently pulls the same mix while device_ is 0. The constructor,
 * a removal and a wake after a closing rest all go through Open, which sets device_ and so picks
 * the path. Rest and Wake work as a pair through resting_.
 */
#include "platform/sdl/audio_device.hpp"

#include <algorithm>
#include <cstdio>

namespace Quillmark::Platform::Sdl {

AudioDevice::AudioDevice(Mixer& mixer, int bufferFrames, AudioRest rest, Observer observer, void* observerContext)
    : mixer_(mixer),
      bufferFrames_(bufferFrames),
      rest_(rest),
      observer_(observer),
      observerContext_(observerContext) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "tunelet: no sound (%s); playing silently\n", SDL_GetError());
    return;
  }
  Open(true);
}

AudioDevice::~AudioDevice() {
  // Closing waits for a running callback to return, so the mixer outlives every render.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::Open(bool reportFailure) {
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // Clamped before the cast, so a negative or huge request cannot wrap in 16 bits: 5 becomes 16.
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames_, 16, 8192));
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts, so the callback always sees the mixer's own format and block size.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    if (reportFailure) std::fprintf(stderr, "tunelet: no sound device (%s); playing silently\n", SDL_GetError());
    return false;
  }
  // SDL opens a device paused; the callback does not run until this call.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::Callback(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  // A frame is a left and a right float, 8 bytes, so 2048 bytes are 256 frames.
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  device->mixer_.Render(out, frames);
  if (device->observer_) device->observer_(out, frames, device->observerContext_);
}

void AudioDevice::OnDeviceRemoved(SDL_AudioDeviceID which) {
  if (!device_ || which != device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (!Open(false))
    std::fprintf(stderr, "tunelet: the sound device went away and none is left; playing silently\n");
}

void AudioDevice::Rest() {
  // With no device resting_ stays false, so RenderSilently goes on and voices still end.
  if (!device_ || resting_) return;
  resting_ = true;
  switch (rest_) {
    case AudioRest::KeepOpen: break;
    case AudioRest::Pause: SDL_PauseAudioDevice(device_, 1); break;
    case AudioRest::Close:
      SDL_CloseAudioDevice(device_);
      device_ = 0;
      break;
  }
}

void AudioDevice::Wake() {
  if (!resting_) return;
  resting_ = false;
  switch (rest_) {
    case AudioRest::KeepOpen: break;
    case AudioRest::Pause:
      if (device_) SDL_PauseAudioDevice(device_, 0);
      break;
    case AudioRest::Close:
      if (!Open(false)) std::fprintf(stderr, "tunelet: the sound device cannot be reopened; playing silently\n");
      break;
  }
}

void AudioDevice::RenderSilently(double seconds) {
  // A closing rest also leaves device_ at 0; resting_ tells it from a missing device, so the mixer
  // stands still.
  if (device_ || resting_) return;
  // The fraction of a frame is carried over: 2500.5 owed renders 1024, 1024 and 452, and 0.5 waits
  // for the next call.
  owedFrames_ += seconds * kMixRate;
  constexpr int kChunk = 1024;
  scratch_.resize(kChunk * 2);
  while (owedFrames_ >= 1) {
    const int n = static_cast<int>(std::min<double>(kChunk, owedFrames_));
    mixer_.Render(scratch_.data(), n);
    owedFrames_ -= n;
  }
}

}  // namespace Quillmark::Platform::Sdl
