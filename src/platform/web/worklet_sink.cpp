#include "platform/web/worklet_sink.hpp"

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform::Web {

WorkletSink::WorkletSink(Mixer& mixer, PageSound& page) : mixer_(mixer), page_(page) {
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
  if (sound_ != Sound::NotStarted) page_.Rest();
}

void WorkletSink::Wake() {
  if (sound_ != Sound::NotStarted) page_.Wake();
}

void WorkletSink::ForgetGoneClips() {
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (it->second.clip.expired()) {
      page_.ForgetClip(it->second.id);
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
    page_.ForgetClip(it->second.id);
    sent_.erase(it);
  }
  const double id = nextClipId_++;
  sent_.emplace(clip.get(), Sent{id, clip});
  page_.SendClip(id, clip->samples.data(), static_cast<int>(clip->samples.size()),
                 static_cast<double>(clip->frames), clip->channels);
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
  if (!batch_.empty()) page_.PostCommands(batch_.data(), static_cast<int>(batch_.size()));
}

void WorkletSink::Heard(const uint32_t* finished, int pairs, double retired) {
  for (int i = 0; i < pairs; ++i) mixer_.HeardFinished(static_cast<int>(finished[2 * i]), finished[2 * i + 1]);
  if (retired >= 0) mixer_.HeardRetired(static_cast<uint64_t>(retired));
}

}  // namespace Quillmark::Platform::Web
