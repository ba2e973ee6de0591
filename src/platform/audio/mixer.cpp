#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/audio/command_ring.hpp"
#include "platform/audio/soft_limiter.hpp"

namespace Quillmark::Platform {
namespace {

static_assert(kMaxVoices % 64 == 0 && kMaxVoices <= 65536);
constexpr int kMaskWords = kMaxVoices / 64;

float ClampVolume(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }  // NaN fails both: 0

uint32_t NextGeneration(uint32_t gen) { return gen == UINT32_MAX ? 1 : gen + 1; }

struct Command {
  enum Kind : uint8_t { kPlay, kSetVolume, kStop };
  const int16_t* samples;
  int64_t frames;
  uint64_t stealSeq;  // nonzero: this Play takes a busy slot, whose voice fades out on the side
  float volume;
  uint32_t gen;
  uint16_t slot;
  Kind kind;
  uint8_t channels;
  bool loop;
};

// Render-side state of one voice. Gains here are volumes (0..1); the int16 scale is applied in the kernels.
struct Voice {
  const int16_t* samples = nullptr;
  int64_t frames = 0;
  int64_t pos = 0;
  float gain = 0;    // gain of the last rendered frame (the start gain before the first)
  float target = 0;  // the volume asked for
  float rampFrom = 0;
  float rampStep = 0;
  float rampTo = 0;
  int rampDone = 0;
  int rampLen = 0;  // 0: not ramping
  uint32_t gen = 0;
  uint8_t channels = 1;
  bool loop = false;
  bool fresh = true;  // nothing rendered yet: changes apply at once, a stop needs no fade
  bool stopping = false;

  float CurrentGain() const { return rampLen > 0 ? rampFrom + rampStep * static_cast<float>(rampDone) : gain; }
  void StartRamp(float to, int len) {
    rampFrom = CurrentGain();
    rampTo = to;
    rampLen = len;
    rampDone = 0;
    rampStep = (to - rampFrom) / static_cast<float>(len);
  }
};

struct FadingVoice {
  Voice voice;
  uint64_t seq = 0;  // the steal that made it; retired strictly in this order
  bool finished = false;
};

// The kernels. Each has an inner loop of exactly eight samples: with a fixed trip count the -O2 vectoriser (cheap
// cost model, no epilogue allowed) takes it, and the scalar tail handles the last < 8 samples.

// bus[i] += g * x[i] for i < n samples.
void AddConstant(float* __restrict bus, const int16_t* __restrict x, int n, float g) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int j = 0; j < 8; ++j) bus[i + j] += g * static_cast<float>(x[i + j]);
  for (; i < n; ++i) bus[i] += g * static_cast<float>(x[i]);
}

// Gain a + d * (o + i) on mono frame i. Written with the absolute ramp index so a ramp gives the same gains
// however the frames are split into calls.
void AddRampMono(float* __restrict bus, const int16_t* __restrict x, int n, float a, float d, int o) {
  static constexpr float kStep[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const auto base = static_cast<float>(o + i);
    for (int j = 0; j < 8; ++j) bus[i + j] += (a + d * (base + kStep[j])) * static_cast<float>(x[i + j]);
  }
  for (; i < n; ++i) bus[i] += (a + d * static_cast<float>(o + i)) * static_cast<float>(x[i]);
}

// Same for interleaved stereo: both samples of a frame share its gain.
void AddRampStereo(float* __restrict bus, const int16_t* __restrict x, int frames, float a, float d, int o) {
  static constexpr float kStep[8] = {0, 0, 1, 1, 2, 2, 3, 3};
  int f = 0;
  for (; f + 4 <= frames; f += 4) {
    const auto base = static_cast<float>(o + f);
    float* b = bus + 2 * f;
    const int16_t* s = x + 2 * f;
    for (int j = 0; j < 8; ++j) b[j] += (a + d * (base + kStep[j])) * static_cast<float>(s[j]);
  }
  for (; f < frames; ++f) {
    const float g = a + d * static_cast<float>(o + f);
    bus[2 * f] += g * static_cast<float>(x[2 * f]);
    bus[2 * f + 1] += g * static_cast<float>(x[2 * f + 1]);
  }
}

Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

Int4 Magnitude4(Float4 v) { return std::bit_cast<Int4>(v) & kFloatMagnitudeMask; }
Int4 Max4(Int4 a, Int4 b) { return a > b ? a : b; }
int32_t Magnitude(float v) { return std::bit_cast<int32_t>(v) & kFloatMagnitudeMask; }

// Master stage for one chunk: the buses summed into `out` (mono to both sides) while tracking the peak, four
// samples at a time. Only a chunk that reaches past the knee pays for the limiter; below it the limiter is the
// identity, so skipping it changes no bit.
void MixDown(float* __restrict out, const float* __restrict mono, const float* __restrict stereo, int frames,
             bool hasMono, bool hasStereo) {
  const int n = 2 * frames;
  Int4 peak4 = {0, 0, 0, 0};
  int32_t peak = 0;
  int f = 0;
  if (hasMono && hasStereo) {
    for (; f + 4 <= frames; f += 4) {
      const Float4 m = Load4(mono + f);
      const Float4 lo = __builtin_shufflevector(m, m, 0, 0, 1, 1) + Load4(stereo + 2 * f);
      const Float4 hi = __builtin_shufflevector(m, m, 2, 2, 3, 3) + Load4(stereo + 2 * f + 4);
      peak4 = Max4(peak4, Max4(Magnitude4(lo), Magnitude4(hi)));
      Store4(out + 2 * f, lo);
      Store4(out + 2 * f + 4, hi);
    }
    const int tail = 2 * f;
    for (; f < frames; ++f) {
      out[2 * f] = mono[f] + stereo[2 * f];
      out[2 * f + 1] = mono[f] + stereo[2 * f + 1];
    }
    for (int i = tail; i < n; ++i) peak = std::max(peak, Magnitude(out[i]));
  } else if (hasMono) {
    for (; f + 4 <= frames; f += 4) {
      const Float4 m = Load4(mono + f);
      peak4 = Max4(peak4, Magnitude4(m));
      Store4(out + 2 * f, __builtin_shufflevector(m, m, 0, 0, 1, 1));
      Store4(out + 2 * f + 4, __builtin_shufflevector(m, m, 2, 2, 3, 3));
    }
    for (; f < frames; ++f) {
      out[2 * f] = out[2 * f + 1] = mono[f];
      peak = std::max(peak, Magnitude(mono[f]));
    }
  } else if (hasStereo) {
    for (; 2 * f + 4 <= n; f += 2) {
      const Float4 s = Load4(stereo + 2 * f);
      peak4 = Max4(peak4, Magnitude4(s));
      Store4(out + 2 * f, s);
    }
    for (; f < frames; ++f) {
      out[2 * f] = stereo[2 * f];
      out[2 * f + 1] = stereo[2 * f + 1];
      peak = std::max({peak, Magnitude(stereo[2 * f]), Magnitude(stereo[2 * f + 1])});
    }
  } else {
    std::fill(out, out + n, 0.0f);
    return;
  }
  for (int k = 0; k < 4; ++k) peak = std::max(peak, static_cast<int32_t>(peak4[k]));
  if (peak <= kLimiterKneeBits) return;
  int i = 0;
  for (; i + 4 <= n; i += 4) Store4(out + i, SoftLimit4(Load4(out + i)));
  for (; i < n; ++i) out[i] = SoftLimit(out[i]);
}

// Renders up to n frames of v into its bus. Returns true once the voice is over (clip end, or faded out); a
// finished voice's clip is never read again.
bool RenderVoice(Voice& v, float* monoBus, float* stereoBus, int n) {
  const int ch = v.channels;
  float* bus = ch == 1 ? monoBus : stereoBus;
  int done = 0;
  bool finished = false;
  while (done < n) {
    if (v.pos >= v.frames) {
      if (!v.loop) break;
      v.pos = 0;  // a loop's next frame is its first: no gap, no overlap
    }
    int span = static_cast<int>(std::min<int64_t>(n - done, v.frames - v.pos));
    const int16_t* x = v.samples + v.pos * ch;
    float* dst = bus + done * ch;
    if (v.rampLen > 0) {
      span = std::min(span, v.rampLen - v.rampDone);
      const float a = v.rampFrom * kSampleScale;
      const float d = v.rampStep * kSampleScale;
      const int o = v.rampDone + 1;  // the ramp's first frame is already one step along: no step at its start
      if (ch == 1)
        AddRampMono(dst, x, span, a, d, o);
      else
        AddRampStereo(dst, x, span, a, d, o);
      v.rampDone += span;
      if (v.rampDone == v.rampLen) {
        v.gain = v.rampTo;
        v.rampLen = 0;
        if (v.stopping) finished = true;
      }
    } else if (v.gain != 0.0f) {
      AddConstant(dst, x, span * ch, v.gain * kSampleScale);
    }
    v.pos += span;
    done += span;
    if (finished) break;
  }
  v.fresh = false;
  return finished || (!v.loop && v.pos >= v.frames);
}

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

  // --- render side ---
  std::vector<Voice> voices = std::vector<Voice>(kMaxVoices);
  uint64_t activeMask[kMaskWords] = {};
  int activeMono = 0;  // voices and fading voices feeding each bus
  int activeStereo = 0;
  std::vector<FadingVoice> fading = std::vector<FadingVoice>(kMaxFadingVoices);
  int fadingHead = 0;
  int fadingCount = 0;
  std::vector<float> monoBus = std::vector<float>(kRenderChunkFrames);
  std::vector<float> stereoBus = std::vector<float>(2 * kRenderChunkFrames);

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

  bool Active(int s) const { return (activeMask[s >> 6] >> (s & 63)) & 1u; }

  void CountBus(int channels, int delta) { (channels == 1 ? activeMono : activeStereo) += delta; }

  void Activate(int s) {
    activeMask[s >> 6] |= uint64_t{1} << (s & 63);
    CountBus(voices[s].channels, +1);
  }

  void Deactivate(int s) {
    activeMask[s >> 6] &= ~(uint64_t{1} << (s & 63));
    CountBus(voices[s].channels, -1);
  }

  // The voice is over: tell the control side, after which its clip may be freed at any moment.
  void Finish(int s) {
    Deactivate(s);
    doneGen[s].store(voices[s].gen, std::memory_order_release);
  }

  void RetireFadingHead() {
    FadingVoice& f = fading[static_cast<std::size_t>(fadingHead)];
    if (!f.finished) CountBus(f.voice.channels, -1);  // cut short: only when more fades overlap than fit
    fadesRetired.store(f.seq, std::memory_order_release);
    fadingHead = (fadingHead + 1) % kMaxFadingVoices;
    --fadingCount;
  }

  void RetireFinishedFades() {
    while (fadingCount > 0 && fading[static_cast<std::size_t>(fadingHead)].finished) RetireFadingHead();
  }

  void StartVoice(const Command& c) {
    const int s = c.slot;
    if (c.stealSeq != 0) {
      // The old voice keeps sounding on the side, fading quickly, so the steal makes no click.
      FadingVoice f{voices[s], c.stealSeq, false};
      if (!Active(s) || f.voice.fresh) {
        f.finished = true;  // nothing sounded yet (or it ended already): nothing to fade
      } else {
        f.voice.stopping = true;
        f.voice.StartRamp(0.0f, kStealRampFrames);
        CountBus(f.voice.channels, +1);
      }
      if (Active(s)) Deactivate(s);
      if (fadingCount == kMaxFadingVoices) RetireFadingHead();
      fading[static_cast<std::size_t>((fadingHead + fadingCount) % kMaxFadingVoices)] = f;
      ++fadingCount;
    }
    if (Active(s)) Deactivate(s);  // only a steal reuses a live slot; this keeps the bus counts right regardless
    Voice& v = voices[s];
    v = Voice{};
    v.samples = c.samples;
    v.frames = c.frames;
    v.channels = c.channels;
    v.loop = c.loop;
    v.gen = c.gen;
    v.gain = c.volume;
    v.target = c.volume;
    Activate(s);
  }

  void Drain() {
    Command c;
    while (ring.TryPop(c)) {
      if (c.kind == Command::kPlay) {
        StartVoice(c);
        continue;
      }
      Voice& v = voices[c.slot];
      if (!Active(c.slot) || v.gen != c.gen || v.stopping) continue;  // stale or already fading
      if (c.kind == Command::kSetVolume) {
        v.target = c.volume;
        if (v.fresh) v.gain = c.volume;
      } else if (v.fresh || (v.rampLen == 0 && v.gain == 0.0f)) {
        Finish(c.slot);  // nothing audible to fade
      } else {
        v.stopping = true;
        v.StartRamp(0.0f, kStopRampFrames);
      }
    }
  }

  // Volume changes ramp across this whole block, from the gain the last block ended on.
  void BeginBlock(int frames) {
    for (int w = 0; w < kMaskWords; ++w) {
      for (uint64_t bits = activeMask[w]; bits != 0; bits &= bits - 1) {
        Voice& v = voices[static_cast<std::size_t>(w * 64 + std::countr_zero(bits))];
        if (v.stopping || v.rampLen > 0 || v.target == v.gain) continue;
        if (v.fresh)
          v.gain = v.target;
        else
          v.StartRamp(v.target, frames);
      }
    }
  }

  void RenderChunk(float* out, int n) {
    const bool hasMono = activeMono > 0;
    const bool hasStereo = activeStereo > 0;
    if (hasMono) std::fill(monoBus.begin(), monoBus.begin() + n, 0.0f);
    if (hasStereo) std::fill(stereoBus.begin(), stereoBus.begin() + 2 * n, 0.0f);
    // Slot order, always: the sum's rounding then does not depend on how the frames were split into calls.
    for (int w = 0; w < kMaskWords; ++w) {
      for (uint64_t bits = activeMask[w]; bits != 0; bits &= bits - 1) {
        const int s = w * 64 + std::countr_zero(bits);
        if (RenderVoice(voices[static_cast<std::size_t>(s)], monoBus.data(), stereoBus.data(), n)) Finish(s);
      }
    }
    for (int k = 0; k < fadingCount; ++k) {
      FadingVoice& f = fading[static_cast<std::size_t>((fadingHead + k) % kMaxFadingVoices)];
      if (f.finished) continue;
      if (RenderVoice(f.voice, monoBus.data(), stereoBus.data(), n)) {
        f.finished = true;
        CountBus(f.voice.channels, -1);
      }
    }
    MixDown(out, monoBus.data(), stereoBus.data(), n, hasMono, hasStereo);
  }

  void Render(float* out, int frames) {
    Drain();
    RetireFinishedFades();
    if (out == nullptr || frames <= 0) return;
    BeginBlock(frames);
    for (int off = 0; off < frames; off += kRenderChunkFrames)
      RenderChunk(out + 2 * static_cast<std::ptrdiff_t>(off), std::min(kRenderChunkFrames, frames - off));
    RetireFinishedFades();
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

}  // namespace Quillmark::Platform
