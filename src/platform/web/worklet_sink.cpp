#include "platform/web/worklet_sink.hpp"

#include <emscripten.h>

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform::Web {
namespace {

// The page's side (web/page.js, Module.tuneletSound): each posts one message to the worklet's port, copying what
// it is given out of the program's memory, so nothing here is held past the call.
// clang-format off: the JavaScript inside goes to the compiler as it is written
EM_JS(void, PagePostCommands, (const double* words, int count), {
  if (Module.tuneletSound) Module.tuneletSound.post({cmds : HEAPF64.slice(words >> 3, (words >> 3) + count)});
});
// clang-format on
// clang-format off
EM_JS(void, PageSendClip, (double id, const int16_t* samples, int count, double frames, int channels), {
  if (Module.tuneletSound) Module.tuneletSound.post({clip: id, frames: frames, channels: channels,
    data: HEAP16.slice(samples >> 1, (samples >> 1) + count)});
});
// clang-format on
// clang-format off
EM_JS(void, PageForgetClip, (double id), {
  if (Module.tuneletSound) Module.tuneletSound.post({forget: id});
});
// clang-format on
// The context suspended stops the worklet's renders altogether while the app rests.
// clang-format off
EM_JS(void, PageRestSound, (), {
  if (Module.tuneletSound) Module.tuneletSound.rest();
});
// clang-format on
// clang-format off
EM_JS(void, PageWakeSound, (), {
  if (Module.tuneletSound) Module.tuneletSound.wake();
});
// clang-format on

}  // namespace

WorkletSink::WorkletSink(Mixer& mixer) : mixer_(mixer) {
  // A frame's commands fit without growing: the ring holds at most this many.
  batch_.reserve(kCommandRingCapacity * kCommandWords);
}

void WorkletSink::Started(Sound how) {
  sound_ = how;
  // Commands queued before the sound started are the worklet's first (the first touch's note among them).
  if (sound_ == Sound::Worklet) Relay();
}

void WorkletSink::AfterFrame(const FrameSound&) {
  if (sound_ == Sound::Worklet) Relay();
}

void WorkletSink::Rest() {
  if (sound_ != Sound::NotStarted) PageRestSound();
}

void WorkletSink::Wake() {
  if (sound_ != Sound::NotStarted) PageWakeSound();
}

void WorkletSink::ForgetGoneClips() {
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (it->second.clip.expired()) {
      PageForgetClip(it->second.id);
      it = sent_.erase(it);
    } else {
      ++it;
    }
  }
}

double WorkletSink::ClipId(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip) return -1;
  auto it = sent_.find(clip.get());
  if (it != sent_.end() && !it->second.clip.expired()) return it->second.id;
  if (it != sent_.end()) {  // a clip gone, and another at its address
    PageForgetClip(it->second.id);
    sent_.erase(it);
  }
  const double id = nextClipId_++;
  sent_.emplace(clip.get(), Sent{id, clip});
  PageSendClip(id, clip->samples.data(), static_cast<int>(clip->samples.size()), static_cast<double>(clip->frames),
               clip->channels);
  return id;
}

void WorkletSink::Relay() {
  ForgetGoneClips();
  batch_.clear();
  MixCommand c;
  std::shared_ptr<const AudioClip> clip;
  while (mixer_.TakeCommand(c, &clip)) {
    double clipId = -1;
    if (c.kind == MixCommand::kPlay) {
      // A voice already stolen back in the same frame: the steal that replaced it says all there is to say.
      if (!clip) continue;
      clipId = ClipId(clip);
    }
    batch_.insert(batch_.end(),
                  {static_cast<double>(c.kind), static_cast<double>(c.slot), static_cast<double>(c.gen),
                   static_cast<double>(c.volume), clipId, c.loop ? 1.0 : 0.0, static_cast<double>(c.stealSeq)});
  }
  if (!batch_.empty()) PagePostCommands(batch_.data(), static_cast<int>(batch_.size()));
}

void WorkletSink::Heard(const uint32_t* finished, int pairs, double retired) {
  for (int i = 0; i < pairs; ++i) mixer_.HeardFinished(static_cast<int>(finished[2 * i]), finished[2 * i + 1]);
  if (retired >= 0) mixer_.HeardRetired(static_cast<uint64_t>(retired));
}

std::unique_ptr<AudioSink> OpenWorkletSink(const SinkOptions& options, std::string*) {
  return std::make_unique<WorkletSink>(*options.mixer);
}

std::unique_ptr<AudioSink> MissingWorkletSink(const SinkOptions& options) {
  return std::make_unique<WorkletSink>(*options.mixer);
}

}  // namespace Quillmark::Platform::Web
