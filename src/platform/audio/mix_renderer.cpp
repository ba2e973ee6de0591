#include "platform/audio/mix_renderer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/audio/soft_limiter.hpp"

namespace Quillmark::Platform {

// Render-side state of one voice. Gains here are volumes (0..1); the int16 scale is applied in the kernels.
struct MixRenderer::Voice {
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

struct MixRenderer::FadingVoice {
  Voice voice;
  uint64_t seq = 0;  // the steal that made it; retired strictly in this order
  bool finished = false;
};

namespace {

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
bool RenderVoice(MixRenderer::Voice& v, float* monoBus, float* stereoBus, int n) {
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

MixRenderer::MixRenderer(MixReports& reports) : reports_(reports), voices(kMaxVoices), fading(kMaxFadingVoices) {}
MixRenderer::~MixRenderer() = default;

void MixRenderer::Activate(int s) {
  activeMask[s >> 6] |= uint64_t{1} << (s & 63);
  CountBus(voices[s].channels, +1);
}

void MixRenderer::Deactivate(int s) {
  activeMask[s >> 6] &= ~(uint64_t{1} << (s & 63));
  CountBus(voices[s].channels, -1);
}

// The voice is over: tell the control side, after which its clip may be freed at any moment.
void MixRenderer::Finish(int s) {
  Deactivate(s);
  reports_.Finished(s, voices[s].gen);
}

void MixRenderer::RetireFadingHead() {
  FadingVoice& f = fading[static_cast<std::size_t>(fadingHead)];
  if (!f.finished) CountBus(f.voice.channels, -1);  // cut short: only when more fades overlap than fit
  reports_.Retired(f.seq);
  fadingHead = (fadingHead + 1) % kMaxFadingVoices;
  --fadingCount;
}

void MixRenderer::RetireFinishedFades() {
  while (fadingCount > 0 && fading[static_cast<std::size_t>(fadingHead)].finished) RetireFadingHead();
}

void MixRenderer::StartVoice(const MixCommand& c) {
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

void MixRenderer::Apply(const MixCommand& c) {
  if (c.slot >= kMaxVoices) return;  // from a port, not from our own control side: never trusted blindly
  if (c.kind == MixCommand::kPlay) {
    StartVoice(c);
    return;
  }
  Voice& v = voices[c.slot];
  if (!Active(c.slot) || v.gen != c.gen || v.stopping) return;  // stale or already fading
  if (c.kind == MixCommand::kSetVolume) {
    v.target = c.volume;
    if (v.fresh) v.gain = c.volume;
  } else if (v.fresh || (v.rampLen == 0 && v.gain == 0.0f)) {
    Finish(c.slot);  // nothing audible to fade
  } else {
    v.stopping = true;
    v.StartRamp(0.0f, kStopRampFrames);
  }
}

// Volume changes ramp across this whole block, from the gain the last block ended on.
void MixRenderer::BeginBlock(int frames) {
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

void MixRenderer::RenderChunk(float* out, int n) {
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

void MixRenderer::Render(float* out, int frames) {
  RetireFinishedFades();
  if (out == nullptr || frames <= 0) return;
  BeginBlock(frames);
  for (int off = 0; off < frames; off += kRenderChunkFrames)
    RenderChunk(out + 2 * static_cast<std::ptrdiff_t>(off), std::min(kRenderChunkFrames, frames - off));
  RetireFinishedFades();
}

}  // namespace Quillmark::Platform
