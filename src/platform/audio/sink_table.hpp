// The sink table: every place the mix can go, in the order they are tried, the way SDL picks a driver from its
// list at start. A build holds the entries it was built with:
//
// | name    | kind   | where                                   | what                                          |
// |---------|--------|-----------------------------------------|-----------------------------------------------|
// | pulse   | device | a build with the sound server's library | the user's sound server (PulseAudio, or       |
// |         |        |                                         | PipeWire's server for it): rests quietly,     |
// |         |        |                                         | wakes at once                                  |
// | sdl     | device | a window build                          | SDL's audio, whatever driver SDL picks        |
// | worklet | device | the page                                | the browser's audio worklet (web/)            |
// | wav     | clock  | everywhere                              | --audio-out: the mix into a WAV as it is made |
// | null    | clock  | everywhere                              | no device: the mix rendered and dropped at    |
// |         |        |                                         | the clock's pace, so voices still end         |
//
// The window tries the devices in this order and keeps the first that opens; with none, it keeps the last it
// tried, missing, which tries again at the next note (device_sink.hpp). The headless host always takes a clock
// sink. Unless named, "pulse" steps aside when SDL_AUDIODRIVER names another driver of SDL's: someone asked SDL
// for it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/audio_sink.hpp"
#include "platform/audio/device_sink.hpp"
#include "platform/audio/mix_recorder.hpp"
#include "platform/audio/mixer.hpp"

namespace Quillmark::Platform {

// Sees each block a device renders, on the device's thread (the benches time sound with it); must not block.
struct RenderObserver {
  void (*see)(const float* interleavedStereo, int frames, void* context) = nullptr;
  void* context = nullptr;
};

struct SinkOptions {
  Mixer* mixer = nullptr;
  int bufferFrames = 256;  // a device's block, in frames
  AudioRest rest = AudioRest::Auto;
  RenderObserver observer;
  MixRecorder* recorder = nullptr;  // the WAV sink's writer
  DeviceSink::Report report;        // where a device sink's lines go; none: standard error
  bool named = false;               // the sink was asked for by name (OpenSoundOutput sets it)
};

struct SinkEntry {
  enum class Kind { Device, Clock };
  std::string_view name;
  Kind kind;
  std::string_view what;
  // The sink, opened; nullptr when it cannot be had here, with `why` saying why.
  std::unique_ptr<AudioSink> (*open)(const SinkOptions& options, std::string* why);
  // A sink that could not open, kept to try again later (device sinks only).
  std::unique_ptr<AudioSink> (*missing)(const SinkOptions& options) = nullptr;
};

std::span<const SinkEntry> SinkTable();
const SinkEntry* FindSink(std::string_view name);
// The names in the table, "a, b or c", for messages.
std::string SinkNames();

// A device sink: the one named by `wanted` (empty: each device in the table's order), the first that opens; when
// none does, the last tried, missing. `wanted` may also name a clock sink ("null"). Says in one line what it
// could not open when nothing could.
std::unique_ptr<AudioSink> OpenSoundOutput(std::string_view wanted, const SinkOptions& options);

}  // namespace Quillmark::Platform
