#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/audio/command_ring.hpp"
#include "platform/audio/mix_renderer.hpp"

namespace Quillmark::Platform {
namespace {

static_assert(kMaxVoices % 64 == 0 && kMaxVoices <= 65536);

float ClampVolume(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }  // NaN fails both: 0

uint32_t NextGeneration(uint32_t gen) { return gen == UINT32_MAX ? 1 : gen + 1; }

using Command = MixCommand;

}  // namespace

struct Mixer::Impl {
  // --- shared between the sides ---
  CommandRing<Command, kCommandRingCapacity> ring;
  // The render stores a voice's generation here once it is done with it (release); the control side may then
  // drop that voice's clip.
  std::unique_ptr<std::atomic<uint32_t>[]> doneGen = std::make_unique<std::atomic<uint32_t>[]>(kMaxVoices);
  // Highest steal sequence whose fading voice the render has retired (they retire in order).
  alignas(64) std::atomic<uint64_t> fadesRetired{0};

  // --- control side ---
  struct Slot {
    std::shared_ptr<const AudioClip> clip;
    uint64_t startOrder = 0;
    float pendingVolume = 0;
    uint32_t gen = 0;
    bool busy = false;     // issued and not yet known to be done on the render side
    bool playing = false;  // not stopped by the control side
    bool volumePending = false;
    bool stopPending = false;
    bool queued = false;  // listed in `pending`
  };
  struct Retired {
    uint64_t seq = 0;
    std::shared_ptr<const AudioClip> clip;
  };
  std::vector<Slot> slots = std::vector<Slot>(kMaxVoices);
  std::vector<uint16_t> pending;  // slots with a Stop or SetVolume the ring had no room for
  // Clips of stolen voices, kept until their fade is retired. Every entry is a steal still in the ring or one of
  // the render's fading voices, so this capacity is never exceeded.
  std::vector<Retired> retired = std::vector<Retired>(kCommandRingCapacity + kMaxFadingVoices);
  std::size_t retiredHead = 0;
  std::size_t retiredCount = 0;
  uint64_t nextStealSeq = 1;
  uint64_t startCounter = 0;
  int searchFrom = 0;

  Impl() { pending.reserve(kMaxVoices); }

  // ---------------- control side ----------------

  static VoiceId MakeId(int slot, uint32_t gen) {
    return (static_cast<uint64_t>(gen) << 32) | static_cast<uint32_t>(slot);
  }

  bool RenderDone(int s) const { return doneGen[s].load(std::memory_order_acquire) == slots[s].gen; }

  // The slot of a voice that is still playing as far as the control side can tell, or -1.
  int LiveSlot(VoiceId id) const {
    const auto slot = static_cast<uint32_t>(id & 0xFFFFFFFFu);
    const auto gen = static_cast<uint32_t>(id >> 32);
    if (gen == 0 || slot >= static_cast<uint32_t>(kMaxVoices)) return -1;
    const Slot& s = slots[slot];
    if (!s.busy || !s.playing || s.gen != gen || RenderDone(static_cast<int>(slot))) return -1;
    return static_cast<int>(slot);
  }

  bool Push(Command::Kind kind, int s, float volume) {
    Command c{};
    c.kind = kind;
    c.slot = static_cast<uint16_t>(s);
    c.gen = slots[s].gen;
    c.volume = volume;
    return ring.TryPush(c);
  }

  void Queue(int s) {
    if (slots[s].queued) return;
    slots[s].queued = true;
    pending.push_back(static_cast<uint16_t>(s));  // at most one entry per slot: within the reserved capacity
  }

  // Sends what an earlier full ring held back. Afterwards either nothing is pending or the ring is full.
  void FlushPending() {
    std::size_t sent = 0;
    for (; sent < pending.size(); ++sent) {
      Slot& sl = slots[pending[sent]];
      if (sl.volumePending) {
        if (!Push(Command::kSetVolume, pending[sent], sl.pendingVolume)) break;
        sl.volumePending = false;
      }
      if (sl.stopPending) {
        if (!Push(Command::kStop, pending[sent], 0.0f)) break;
        sl.stopPending = false;
      }
      sl.queued = false;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(sent));
  }

  void ReleaseRetired() {
    const uint64_t upTo = fadesRetired.load(std::memory_order_acquire);
    while (retiredCount > 0 && retired[retiredHead].seq <= upTo) {
      retired[retiredHead].clip.reset();
      retiredHead = (retiredHead + 1) % retired.size();
      --retiredCount;
    }
  }

  int TakeFreeSlot() {
    for (int k = 0; k < kMaxVoices; ++k) {
      const int s = (searchFrom + k) % kMaxVoices;
      Slot& sl = slots[s];
      if (sl.busy && !RenderDone(s)) continue;
      sl.clip.reset();
      sl.busy = false;
      searchFrom = (s + 1) % kMaxVoices;
      return s;
    }
    return -1;
  }

  int OldestSlot() const {
    int best = 0;
    for (int s = 1; s < kMaxVoices; ++s)
      if (slots[s].startOrder < slots[best].startOrder) best = s;
    return best;
  }

  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    if (!clip || clip->frames <= 0 || (clip->channels != 1 && clip->channels != 2) ||
        clip->samples.size() < static_cast<std::size_t>(clip->frames) * static_cast<std::size_t>(clip->channels))
      return 0;
    FlushPending();
    if (ring.FreeSpace() == 0) return 0;  // the render has not run for a long while: drop this sound
    uint64_t stealSeq = 0;
    int s = TakeFreeSlot();
    if (s < 0) {
      ReleaseRetired();
      if (retiredCount == retired.size()) return 0;  // unreachable by the capacity argument; never overrun
      s = OldestSlot();
      stealSeq = nextStealSeq++;
      retired[(retiredHead + retiredCount) % retired.size()] = Retired{stealSeq, std::move(slots[s].clip)};
      ++retiredCount;
    }
    Slot& sl = slots[s];
    sl.gen = NextGeneration(sl.gen);
    sl.busy = true;
    sl.playing = true;
    sl.startOrder = ++startCounter;
    sl.volumePending = false;
    sl.stopPending = false;

    Command c{};
    c.kind = Command::kPlay;
    c.samples = clip->samples.data();
    c.frames = clip->frames;
    c.channels = static_cast<uint8_t>(clip->channels);
    c.stealSeq = stealSeq;
    c.volume = ClampVolume(volume);
    c.gen = sl.gen;
    c.slot = static_cast<uint16_t>(s);
    c.loop = loop;
    sl.clip = std::move(clip);  // held before the render can see the command
    ring.TryPush(c);            // room was checked above and this is the only producer
    return MakeId(s, sl.gen);
  }

  void SetVolume(VoiceId id, float volume) {
    const int s = LiveSlot(id);
    if (s < 0) return;
    volume = ClampVolume(volume);
    FlushPending();
    if (Push(Command::kSetVolume, s, volume)) return;
    slots[s].pendingVolume = volume;  // a later volume replaces an unsent one
    slots[s].volumePending = true;
    Queue(s);
  }

  void Stop(VoiceId id) {
    const int s = LiveSlot(id);
    if (s < 0) return;
    slots[s].playing = false;
    FlushPending();
    if (Push(Command::kStop, s, 0.0f)) return;
    slots[s].volumePending = false;  // the fade starts from whatever gain the voice has
    slots[s].stopPending = true;
    Queue(s);
  }

  void Collect() {
    FlushPending();
    ReleaseRetired();
    for (int s = 0; s < kMaxVoices; ++s) {
      Slot& sl = slots[s];
      if (sl.busy && RenderDone(s)) {
        sl.clip.reset();
        sl.busy = false;
      }
    }
  }

  int PlayingCount() const {
    int n = 0;
    for (int s = 0; s < kMaxVoices; ++s) {
      const Slot& sl = slots[s];
      if (sl.busy && sl.playing && !RenderDone(s)) ++n;
    }
    return n;
  }

  // ---------------- render side ----------------

  // The render side says what it finished straight into the atomics the control side reads.
  struct Reports final : MixReports {
    Impl& m;
    explicit Reports(Impl& impl) : m(impl) {}
    void Finished(int slot, uint32_t gen) override { m.doneGen[slot].store(gen, std::memory_order_release); }
    void Retired(uint64_t seq) override { m.fadesRetired.store(seq, std::memory_order_release); }
  } reports{*this};
  MixRenderer renderer{reports};

  void Render(float* out, int frames) {
    Command c;
    while (ring.TryPop(c)) renderer.Apply(c);
    renderer.Render(out, frames);
  }

  // ---------------- a render side elsewhere ----------------

  bool TakeCommand(Command& c, std::shared_ptr<const AudioClip>* clip) {
    if (!ring.TryPop(c)) return false;
    if (clip) {
      clip->reset();
      // A Play's clip is its slot's until that voice is done; a later steal of the slot has replaced it.
      if (c.kind == Command::kPlay && slots[c.slot].gen == c.gen) *clip = slots[c.slot].clip;
    }
    return true;
  }
};

Mixer::Mixer() : impl_(std::make_unique<Impl>()) {}
Mixer::~Mixer() = default;

Mixer::VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  return impl_->Play(std::move(clip), volume, loop);
}
void Mixer::SetVolume(VoiceId id, float volume) { impl_->SetVolume(id, volume); }
void Mixer::Stop(VoiceId id) { impl_->Stop(id); }
bool Mixer::IsPlaying(VoiceId id) const { return impl_->LiveSlot(id) >= 0; }
void Mixer::Collect() { impl_->Collect(); }
int Mixer::PlayingCount() const { return impl_->PlayingCount(); }
void Mixer::Render(float* interleavedStereo, int frames) { impl_->Render(interleavedStereo, frames); }
bool Mixer::TakeCommand(MixCommand& command, std::shared_ptr<const AudioClip>* clip) {
  return impl_->TakeCommand(command, clip);
}
void Mixer::HeardFinished(int slot, uint32_t gen) {
  if (slot >= 0 && slot < kMaxVoices) impl_->reports.Finished(slot, gen);
}
void Mixer::HeardRetired(uint64_t seq) { impl_->reports.Retired(seq); }

}  // namespace Quillmark::Platform
