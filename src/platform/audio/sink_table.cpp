/*
 * Picks where the mixer's sound goes. A fixed table pairs each output name with a function that
 * opens it and, for device rows, one that builds a sink for a device that is not there yet.
 * OpenSoundOutput walks the table in order, collects the reason for each failure, and falls back
 * to a device row's missing sink or a silent clock sink, so the caller gets a sink even when
 * nothing opens. The other functions list the table or look names up in it.
 */
#include "platform/audio/sink_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/clock_sink.hpp"
#include "platform/audio/device_sink.hpp"

#if TUNELET_HAVE_PULSE
#include "platform/pulse/pulse_sound.hpp"
#endif
#if TUNELET_HAVE_SDL
#include "platform/sdl/sdl_sound.hpp"
#endif
#if defined(__EMSCRIPTEN__)
#include "platform/web/worklet_sink.hpp"
#endif

namespace Quillmark::Platform {
namespace {

#if TUNELET_HAVE_PULSE || TUNELET_HAVE_SDL
// A device sink over `device` once it opened; nullptr (and why) when it did not.
std::unique_ptr<AudioSink> Opened(std::string_view name, const SinkOptions& o, std::unique_ptr<SoundDevice> device,
                                  std::string* why) {
  if (!device->Open(why)) return nullptr;
  // The device is already open here, hence Start::Opened; the Missing functions pass an unopened
  // device with Start::Missing instead.
  return std::make_unique<DeviceSink>(std::string(name), *o.mixer, std::move(device), o.rest, o.report,
                                      DeviceSink::Start::Opened);
}
#endif

#if TUNELET_HAVE_PULSE
std::unique_ptr<AudioSink> OpenPulse(const SinkOptions& o, std::string* why) {
  // Someone asked SDL for a driver of its own (the tests ask for its file driver): leave the sound to SDL.
  const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
  // Applies only when no output was named: with SDL_AUDIODRIVER=disk this row declines and the
  // search moves on, but asking for "pulse" by name skips the check. An empty variable counts as
  // unset.
  if (!o.named && sdlDriver && *sdlDriver && std::string(sdlDriver) != "pulseaudio" &&
      std::string(sdlDriver) != "pulse") {
    *why = std::string("SDL_AUDIODRIVER asks for ") + sdlDriver;
    return nullptr;
  }
  return Opened("pulse", o, Pulse::MakeSoundDevice(*o.mixer, o.bufferFrames, o.observer), why);
}
std::unique_ptr<AudioSink> MissingPulse(const SinkOptions& o) {
  return std::make_unique<DeviceSink>("pulse", *o.mixer,
                                      Pulse::MakeSoundDevice(*o.mixer, o.bufferFrames, o.observer), o.rest,
                                      o.report, DeviceSink::Start::Missing);
}
#endif

#if TUNELET_HAVE_SDL
std::unique_ptr<AudioSink> OpenSdl(const SinkOptions& o, std::string* why) {
  return Opened("sdl", o, std::make_unique<Sdl::SdlSoundDevice>(*o.mixer, o.bufferFrames, o.observer), why);
}
std::unique_ptr<AudioSink> MissingSdl(const SinkOptions& o) {
  return std::make_unique<DeviceSink>("sdl", *o.mixer,
                                      std::make_unique<Sdl::SdlSoundDevice>(*o.mixer, o.bufferFrames, o.observer),
                                      o.rest, o.report, DeviceSink::Start::Missing);
}
#endif

std::unique_ptr<AudioSink> OpenWav(const SinkOptions& o, std::string* why) {
  if (!o.recorder) {
    *why = "no file to record into (--audio-out)";
    return nullptr;
  }
  return std::make_unique<ClockSink>(*o.mixer, o.recorder);
}

std::unique_ptr<AudioSink> OpenNull(const SinkOptions& o, std::string*) {
  return std::make_unique<ClockSink>(*o.mixer);
}

// Row order is the order of preference when no name is given. Clock rows leave the last field out,
// so code must test `missing` before calling it.
constexpr SinkEntry kTable[] = {
#if TUNELET_HAVE_PULSE
    {"pulse", SinkEntry::Kind::Device, "the sound server (PulseAudio, or PipeWire's server for it)", &OpenPulse,
     &MissingPulse},
#endif
#if TUNELET_HAVE_SDL
    {"sdl", SinkEntry::Kind::Device, "SDL's audio", &OpenSdl, &MissingSdl},
#endif
#if defined(__EMSCRIPTEN__)
    {"worklet", SinkEntry::Kind::Device, "the browser's audio worklet", &Web::OpenWorkletSink,
     &Web::MissingWorkletSink},
#endif
    {"wav", SinkEntry::Kind::Clock, "the mix into a WAV file as it is made", &OpenWav},
    {"null", SinkEntry::Kind::Clock, "no sound: the mix rendered and dropped at the clock's pace", &OpenNull},
};

}  // namespace

std::span<const SinkEntry> SinkTable() { return kTable; }

// Exact match; null for an unknown name. The pointer is into the static table, so it stays valid
// and is not the caller's to free.
const SinkEntry* FindSink(std::string_view name) {
  for (const SinkEntry& e : kTable)
    if (e.name == name) return &e;
  return nullptr;
}

std::string SinkNames() {
  std::string names;
  const std::size_t n = std::size(kTable);
  for (std::size_t i = 0; i < n; ++i) {
    // Only the last name gets " or ": four rows give "pulse, sdl, wav or null".
    if (i > 0) names += i + 1 == n ? " or " : ", ";
    names += kTable[i].name;
  }
  return names;
}

std::unique_ptr<AudioSink> OpenSoundOutput(std::string_view wanted, const SinkOptions& given) {
  SinkOptions options = given;
  options.named = !wanted.empty();
  const auto report = [&](const std::string& line) {
    if (options.report)
      options.report(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  };
  std::vector<const SinkEntry*> tried;
  std::string why, reasons;
  for (const SinkEntry& e : kTable) {
    // Without a name only Device rows are tried, so a recording or null sink is never chosen
    // unasked.
    if (wanted.empty() ? e.kind != SinkEntry::Kind::Device : e.name != wanted) continue;
    tried.push_back(&e);
    // An opener may fail without writing a reason; clearing keeps the previous row's text from
    // being reported for it.
    why.clear();
    if (auto sink = e.open(options, &why)) return sink;
    reasons += (reasons.empty() ? "" : "; ") + std::string(e.name) + ": " + why;
  }
  // SDL's audio comes last and tries every driver it has, the sound server's among them: the one to keep trying.
  const SinkEntry* last = tried.empty() ? nullptr : tried.back();
  if (last && last->missing) {
    report("tunelet: no sound (" + reasons + "); playing silently, trying again at the next note");
    return last->missing(options);
  }
  // Reached when the last row tried has no missing function, such as "wav" without a recorder. A
  // name matching no row gets the silent sink with no report.
  if (last) report("tunelet: no sound (" + reasons + "); playing silently");
  return std::make_unique<ClockSink>(*options.mixer);
}

}  // namespace Quillmark::Platform
