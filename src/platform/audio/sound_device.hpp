// A sound device: the part of a device sink (device_sink.hpp) that is one sound system's own. While open, the
// device's own thread renders the mixer (Mixer::Render) as the sound system asks for it; the main thread never
// renders then. Implementations: the sound server's (pulse/), SDL's audio (sdl/), and the tests' fake.
#pragma once

#include <string>

namespace Quillmark::Platform {

// How a device sink rests once nothing has sounded for a while.
enum class AudioRest {
  Auto,   // the device's own best way (SoundDevice::BestRest)
  Quiet,  // stays open but is asked for sound rarely; the first sound after it is as prompt as any
  Close,  // let go of, and opened again when a sound comes: no sound thread at all while resting
  Pause,  // paused: the device plays silence without asking for the mix
  Keep,   // plays on, rendering silence
};

// Every device can close and keep; Quiet and Pause are the device's to offer.
inline bool EveryDeviceCan(AudioRest how) { return how == AudioRest::Close || how == AudioRest::Keep; }

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Starts the device; its thread renders the mixer from then on. False, with `error` saying why, when it cannot.
  virtual bool Open(std::string* error) = 0;
  // Stops it and lets go of it. Never holds the caller for more than kCloseBudgetSeconds, and no render runs
  // after it returns.
  virtual void Close() = 0;
  // The device went away after it opened (unplugged, the sound server stopped); `why` says how, when known.
  virtual bool Lost(std::string* why) = 0;

  virtual bool CanRest(AudioRest how) const { return EveryDeviceCan(how); }
  virtual AudioRest BestRest() const { return AudioRest::Close; }
  // Quiet or Pause begins (true) or ends (false); only called with a way CanRest said yes to.
  virtual void SetResting(AudioRest /*how*/, bool /*resting*/) {}

  static constexpr double kCloseBudgetSeconds = 0.1;
};

}  // namespace Quillmark::Platform
