// The mixer, driven as the host drives it: control calls between Render blocks, outputs compared sample by sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "alloc_probe.hpp"
#include "platform/audio/mixer.hpp"
#include "test_support.hpp"

namespace tunelet_audio_test {
namespace {

using Quillmark::Platform::AudioClip;
using Quillmark::Platform::kCommandRingCapacity;
using Quillmark::Platform::kMaxDeviceBlockFrames;
using Quillmark::Platform::kMaxVoices;
using Quillmark::Platform::kStealRampFrames;
using Quillmark::Platform::kStopRampFrames;
using Quillmark::Platform::Mixer;

// Scales an int16 sample to the mixer's float range: 16384 becomes 0.5. It is a power of two, so
// the scaling is exact and samples can be compared with equality.
constexpr float kS = 1.0f / 32768.0f;

// The output is interleaved stereo: frame 3 has its left sample at index 6 and its right one at
// index 7.
float Left(const std::vector<float>& out, int64_t frame) { return out[static_cast<std::size_t>(2 * frame)]; }
float Right(const std::vector<float>& out, int64_t frame) { return out[static_cast<std::size_t>(2 * frame + 1)]; }

// A sawtooth that starts again every 97 samples. Neighbouring samples differ, so playing from a
// position that is one frame off shows up in a comparison.
std::vector<int16_t> Ramp(int64_t n, int scale, int offset = 0) {
  std::vector<int16_t> v(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<int16_t>(offset + (i % 97) * scale);
  return v;
}

TEST(Mixer, FullVolumeVoicesPassThroughBitExact) {
  Mixer m;
  auto mono = MakeClip(1, Ramp(1000, 240, -12000));  // peaks below the limiter's knee
  ASSERT_NE(m.Play(mono, 1.0f, false), 0u);
  // 1000 is not a multiple of 333, so the voice has to carry its position across blocks of uneven
  // length.
  auto out = RenderFrames(m, 1000, 333);
  for (int64_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(Left(out, i), mono->samples[static_cast<std::size_t>(i)] * kS) << i;
    ASSERT_EQ(Right(out, i), Left(out, i)) << i;
  }

  Mixer s;
  // 2000 samples in two channels are 1000 frames, so the render below covers the clip exactly
  // once.
  auto stereo = MakeClip(2, Ramp(2000, 200, -9000));
  ASSERT_NE(s.Play(stereo, 1.0f, false), 0u);
  out = RenderFrames(s, 1000, 1000);
  for (int64_t i = 0; i < 2000; ++i)
    ASSERT_EQ(out[static_cast<std::size_t>(i)], stereo->samples[static_cast<std::size_t>(i)] * kS);
}

// The mono voices go to both sides at the same level, while the stereo one gives sample 2 * i to
// the left and 2 * i + 1 to the right. The comparison allows 1e-6 because the mixer may round its
// float sums differently from the expression here.
TEST(Mixer, SumsMonoAndStereoVoicesAtTheirVolumes) {
  Mixer m;
  auto a = MakeClip(1, Ramp(600, 50));
  auto b = MakeClip(1, Ramp(600, -70, 3000));
  auto c = MakeClip(2, Ramp(1200, 31, -2000));
  m.Play(a, 0.5f, false);
  m.Play(b, 0.25f, false);
  m.Play(c, 0.75f, false);
  const auto out = RenderFrames(m, 600, 128);
  for (int64_t i = 0; i < 600; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const float mono = 0.5f * kS * a->samples[at] + 0.25f * kS * b->samples[at];
    EXPECT_NEAR(Left(out, i), mono + 0.75f * kS * c->samples[2 * at], 1e-6f) << i;
    EXPECT_NEAR(Right(out, i), mono + 0.75f * kS * c->samples[2 * at + 1], 1e-6f) << i;
  }
}

TEST(Mixer, ClipEndStopsTheVoiceAndFreesItsClip) {
  Mixer m;
  auto clip = ConstantClip(1, 1000, 1000);
  const auto id = m.Play(clip, 1.0f, false);
  EXPECT_TRUE(m.IsPlaying(id));
  EXPECT_EQ(m.PlayingCount(), 1);

  auto first = RenderFrames(m, 512, 512);
  EXPECT_TRUE(m.IsPlaying(id));
  auto second = RenderFrames(m, 512, 512);  // frames 512..1023: the clip ends at 1000
  EXPECT_FALSE(m.IsPlaying(id));
  EXPECT_EQ(m.PlayingCount(), 0);
  // Index 487 of this block is frame 999, the clip's last sample; silence must begin at the very
  // next index, 488.
  EXPECT_EQ(Left(second, 1000 - 512 - 1), 1000 * kS);
  for (int64_t i = 1000 - 512; i < 512; ++i) ASSERT_EQ(Left(second, i), 0.0f) << i;

  // The voice is over, but the mixer still holds the clip. Render does not drop the reference;
  // Collect does, on the control side.
  EXPECT_GT(clip.use_count(), 1);
  m.Collect();
  EXPECT_EQ(clip.use_count(), 1);
}

TEST(Mixer, LoopsWrapWithoutGapOrOverlap) {
  // Length 1 wraps on every frame, and length 7 wraps more than 36 times inside a 256-frame block,
  // so a single wrap per block would not be enough.
  for (int64_t length : {1, 7, 100, 300}) {
    for (int block : {1, 37, 256, kMaxDeviceBlockFrames}) {
      Mixer m;
      auto clip = MakeClip(1, Ramp(length, 111, 17));
      const auto id = m.Play(clip, 1.0f, true);
      const auto out = RenderFrames(m, 9000, block);
      for (int64_t i = 0; i < 9000; ++i)
        ASSERT_EQ(Left(out, i), clip->samples[static_cast<std::size_t>(i % length)] * kS)
            << "length " << length << " block " << block << " frame " << i;
      EXPECT_TRUE(m.IsPlaying(id));
    }
  }
}

TEST(Mixer, VolumeChangeRampsLinearlyAcrossExactlyTheNextBlock) {
  for (int block : {1, 7, 256, 300, kMaxDeviceBlockFrames}) {
    Mixer m;
    const auto id = m.Play(ConstantClip(1, 30000, 16384), 1.0f, true);  // 0.5 at full volume
    const auto before = RenderFrames(m, 64, 64);
    EXPECT_EQ(Left(before, 63), 0.5f);
    m.SetVolume(id, 0.25f);
    const auto ramp = RenderFrames(m, block, block);
    const auto after = RenderFrames(m, 64, 64);
    // The level goes from 0.5 to 0.125 over one block. For 300 frames the step is -0.375 / 300 =
    // -0.00125; the first frame has already moved by one step and the last one lands on the
    // target.
    const double step = 0.5 * (0.25 - 1.0) / block;
    for (int i = 0; i < block; ++i)
      ASSERT_NEAR(Left(ramp, i), 0.5 + step * (i + 1), 2e-7) << "block " << block << " frame " << i;
    // No step into the ramp, none out of it: the ramp's first and last moves are one ordinary step each.
    EXPECT_NEAR(Left(ramp, 0) - Left(before, 63), step, 2e-7);
    EXPECT_NEAR(Left(ramp, block - 1), 0.125, 1e-7);
    // Compared exactly, unlike the ramp: rounding gathered during the ramp must not stay in the
    // steady volume.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(Left(after, i), 0.125f) << "block " << block;
  }
}

TEST(Mixer, FirstBlockStartsAtItsVolumeWithoutFadeIn) {
  Mixer m;
  const auto id = m.Play(ConstantClip(2, 100, 8192), 0.5f, false);
  m.SetVolume(id, 0.75f);  // before anything sounded: simply the starting volume
  const auto out = RenderFrames(m, 10, 10);
  // 8192 is a quarter of full scale, so the expected level is 0.75 * 0.25 = 0.1875 from the first
  // frame on.
  EXPECT_EQ(Left(out, 0), 0.75f * 0.25f);
  EXPECT_EQ(Right(out, 9), 0.75f * 0.25f);
}

TEST(Mixer, VolumeIsClampedToZeroToOne) {
  struct Row {
    float volume;
    float expect;
  };
  // NaN compares false with every number, so a clamp has to deal with it expressly; it must come
  // out as silence and not spread into the mix.
  for (const Row& r : {Row{0.5f, 0.5f}, Row{2.0f, 1.0f}, Row{-1.0f, 0.0f}, Row{NAN, 0.0f}, Row{INFINITY, 1.0f}}) {
    Mixer m;
    const auto id = m.Play(ConstantClip(1, 100, 8192), r.volume, true);
    EXPECT_EQ(Left(RenderFrames(m, 4, 4), 3), r.expect * 0.25f) << r.volume;
    // Now the same values go through SetVolume. A change ramps over one block, so each is given a
    // block to settle before the level is read from the next one.
    m.SetVolume(id, 0.5f);
    RenderFrames(m, 4, 4);
    m.SetVolume(id, r.volume);
    RenderFrames(m, 4, 4);
    EXPECT_EQ(Left(RenderFrames(m, 4, 4), 3), r.expect * 0.25f) << r.volume;
  }
}

TEST(Mixer, StopFadesOutWithinTheStopRamp) {
  Mixer m;
  auto clip = ConstantClip(1, 48000, 16384);
  const auto id = m.Play(clip, 1.0f, true);
  // The voice must have sounded before the stop, otherwise there is no level to fade from.
  RenderFrames(m, 100, 100);
  m.Stop(id);
  EXPECT_FALSE(m.IsPlaying(id));  // at once, before the render has seen it
  EXPECT_EQ(m.PlayingCount(), 0);
  const auto out = RenderFrames(m, 2 * kStopRampFrames, 100);
  // This is the level just before the stop, so the first faded frame must already lie below it.
  float previous = 0.5f;
  for (int i = 0; i < kStopRampFrames; ++i) {
    ASSERT_LT(Left(out, i), previous) << i;
    ASSERT_NEAR(previous - Left(out, i), 0.5f / kStopRampFrames, 1e-6f) << i;  // linear: no click
    previous = Left(out, i);
  }
  // Starts one frame before the ramp's length because the ramp reaches zero on its own last frame.
  for (int i = kStopRampFrames - 1; i < 2 * kStopRampFrames; ++i) ASSERT_NEAR(Left(out, i), 0.0f, 1e-7f) << i;
  m.Collect();
  EXPECT_EQ(clip.use_count(), 1);
}

// Both calls come before the first render, so the voice has no sounding level to fade out, and not
// even a short burst of it may be heard.
TEST(Mixer, StopBeforeAnythingSoundedIsSilent) {
  Mixer m;
  const auto id = m.Play(ConstantClip(1, 1000, 16384), 1.0f, false);
  m.Stop(id);
  const auto out = RenderFrames(m, 256, 256);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST(Mixer, StaleAndForeignIdsAreIgnored) {
  Mixer m;
  auto clip = ConstantClip(1, 100000, 32);
  std::vector<Mixer::VoiceId> old;
  for (int i = 0; i < kMaxVoices; ++i) old.push_back(m.Play(clip, 1.0f, true));
  RenderFrames(m, 64, 64);
  for (auto id : old) m.Stop(id);
  // Renders past the end of the stop fades, so that the Collect that follows can take back every
  // slot.
  RenderFrames(m, kStopRampFrames + 64, 256);
  m.Collect();
  // Every slot now hosts a new voice; the old ids name the same slots with older generations.
  std::vector<Mixer::VoiceId> fresh;
  for (int i = 0; i < kMaxVoices; ++i) fresh.push_back(m.Play(clip, 1.0f, true));
  for (auto id : old) {
    EXPECT_FALSE(m.IsPlaying(id));
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), id), 0);
    // If an id were matched by its slot alone, this call and the next would silence or stop one of
    // the fresh voices.
    m.SetVolume(id, 0.0f);
    m.Stop(id);
  }
  // 0 is what a refused Play returns, the second has every bit set, and the third carries 9999 in
  // its low half, far more than there are voices.
  for (Mixer::VoiceId foreign : {Mixer::VoiceId{0}, ~Mixer::VoiceId{0}, (Mixer::VoiceId{1} << 32) | 9999u}) {
    EXPECT_FALSE(m.IsPlaying(foreign));
    m.Stop(foreign);
    m.SetVolume(foreign, 0.0f);
  }
  EXPECT_EQ(m.PlayingCount(), kMaxVoices);
  const auto out = RenderFrames(m, 64, 64);
  // 512 voices of 32 add up to 16384, which is 0.5; one voice lost or turned down would change the
  // sum.
  EXPECT_EQ(Left(out, 63), kMaxVoices * 32 * kS);  // all 512 new voices, untouched
}

TEST(Mixer, InvalidClipsPlayNothing) {
  Mixer m;
  auto bad = std::make_shared<AudioClip>();
  // Everything else about this clip is consistent, 10 frames of 3 channels in 30 samples, so the
  // channel count alone must get it refused.
  bad->channels = 3;
  bad->frames = 10;
  bad->samples.resize(30);
  auto short_ = std::make_shared<AudioClip>();
  short_->frames = 10;
  // The clip claims 10 frames but holds 5 samples; playing it would read past the end of the
  // buffer.
  short_->samples.resize(5);
  for (const std::shared_ptr<const AudioClip>& clip :
       {std::shared_ptr<const AudioClip>{}, std::shared_ptr<const AudioClip>{std::make_shared<AudioClip>()},
        std::shared_ptr<const AudioClip>{bad}, std::shared_ptr<const AudioClip>{short_}})
    EXPECT_EQ(m.Play(clip, 1.0f, false), 0u);
  EXPECT_FALSE(m.IsPlaying(0));
  EXPECT_EQ(m.PlayingCount(), 0);
}

TEST(Mixer, LimiterKeepsThreeHundredFullScaleVoicesInRange) {
  Mixer m;
  std::vector<int16_t> square(2000);
  // A full-scale square wave that flips every 50 samples, which is 50 frames in the mono clip and
  // 25 in the stereo one.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 32767 : -32768;
  auto mono = MakeClip(1, square);
  auto stereo = MakeClip(2, square);
  // 200 mono and 100 stereo voices, so without a limiter the sum could reach about 300 times full
  // scale.
  for (int i = 0; i < 300; ++i) m.Play(i % 3 ? mono : stereo, 1.0f, true);
  const auto out = RenderFrames(m, 4096, 512);
  float peak = 0;
  for (float x : out) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LE(std::fabs(x), 1.0f);
    peak = std::max(peak, std::fabs(x));
  }
  // The peak must still come close to full scale, so a limiter that merely turned everything far
  // down would fail.
  EXPECT_GT(peak, 0.999f);
}

// With no volume changes, how the host splits time into blocks must not change a single bit of the mix:
// starts, loop wraps, clip ends and stop fades all land on the same frames, and voices sum in the same order.
TEST(Mixer, BlockSizeDoesNotChangeTheMix) {
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (int i = 0; i < 12; ++i) clips.push_back(MakeClip(1 + i % 2, Ramp(500 + 377 * i, 3 + i, -150 * i)));
  struct Event {
    int64_t frame;
    int clip;  // -1: stop voice `voice` instead
    int voice;
  };
  const std::vector<Event> events = {{0, 0, 0},     {0, 1, 0},     {0, 2, 0},      {3000, 3, 0},   {3000, 4, 0},
                                     {7001, -1, 0}, {7001, 5, 0},  {9000, 6, 0},   {9000, -1, 3},  {15000, 7, 0},
                                     {20000, 8, 0}, {20000, 9, 0}, {20000, 10, 0}, {20000, 11, 0}, {24000, -1, 9}};
  constexpr int64_t kTotal = 30000;

  auto run = [&](const std::function<int(int64_t)>& nextBlock) {
    Mixer m;
    std::vector<Mixer::VoiceId> ids;
    std::vector<float> out(2 * kTotal);
    std::size_t e = 0;
    for (int64_t at = 0; at < kTotal;) {
      // Events due at this frame are applied before the block that starts on it is rendered, in
      // the order of the table.
      for (; e < events.size() && events[e].frame == at; ++e) {
        if (events[e].clip < 0)
          m.Stop(ids[static_cast<std::size_t>(events[e].voice)]);
        else
          ids.push_back(m.Play(clips[static_cast<std::size_t>(events[e].clip)], 0.3f + 0.05f * events[e].clip,
                               events[e].clip % 3 != 0));
      }
      // Blocks are cut at the next event, so control calls land on the same frame for every split.
      // With 257-frame blocks from frame 3000, the block starting at 6855 is cut to 146 frames to
      // end at 7001.
      const int64_t until = e < events.size() ? events[e].frame : kTotal;
      const int n =
          static_cast<int>(std::min<int64_t>({nextBlock(at), until - at, int64_t{kMaxDeviceBlockFrames}}));
      m.Render(out.data() + 2 * at, n);
      at += n;
      m.Collect();
    }
    return out;
  };

  const auto reference = run([](int64_t) { return kMaxDeviceBlockFrames; });
  // The fixed seed gives the random split the same block lengths on every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  const std::vector<std::pair<const char*, std::function<int(int64_t)>>> splits = {
      {"1 frame", [](int64_t) { return 1; }},
      {"64 frames", [](int64_t) { return 64; }},
      {"257 frames", [](int64_t) { return 257; }},
      {"random", [&](int64_t) { return std::uniform_int_distribution<int>(1, 3000)(rng); }}};
  for (const auto& [name, split] : splits) {
    const auto out = run(split);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], reference[i]) << name << ", sample " << i;
  }
}

TEST(Mixer, FullCommandRingDropsPlaysButNeverStops) {
  Mixer m;
  auto clip = ConstantClip(1, 1000, 8192);
  const auto id = m.Play(clip, 1.0f, true);
  RenderFrames(m, 256, 256);
  // Nothing renders during this loop, so nothing empties the ring, and 100 more changes than it
  // can hold leave it full.
  for (std::size_t i = 0; i < kCommandRingCapacity + 100; ++i) m.SetVolume(id, i % 2 ? 0.5f : 1.0f);
  EXPECT_EQ(m.Play(clip, 1.0f, false), 0u);  // no room: the sound is dropped rather than waited for
  m.Stop(id);
  EXPECT_FALSE(m.IsPlaying(id));
  EXPECT_EQ(m.PlayingCount(), 0);

  const auto drained = RenderFrames(m, 256, 256);  // takes what the ring held; the stop is still on our side
  // Still audible: the voice counts as stopped for callers, but the render has not been told yet.
  EXPECT_GT(Left(drained, 255), 0.0f);
  m.Collect();  // sends it
  const auto faded = RenderFrames(m, kStopRampFrames + 256, 256);
  EXPECT_EQ(Left(faded, kStopRampFrames + 255), 0.0f);
  m.Collect();
  EXPECT_EQ(clip.use_count(), 1);
  // The ring has been emptied, so a new sound is accepted again.
  EXPECT_NE(m.Play(clip, 1.0f, false), 0u);
}

TEST(Mixer, FullVoiceTableStealsTheOldestWithAFastFade) {
  Mixer m;
  auto victimClip = ConstantClip(1, 100000, 32);
  auto clip = ConstantClip(1, 100000, 32);
  std::vector<Mixer::VoiceId> ids;
  ids.push_back(m.Play(victimClip, 1.0f, true));
  // Rendering here makes the first voice both the oldest and already sounding, so there is
  // something to fade when it is stolen.
  RenderFrames(m, 64, 64);
  for (int i = 1; i < kMaxVoices; ++i) ids.push_back(m.Play(clip, 1.0f, true));
  RenderFrames(m, 64, 64);

  // Twice the level of the others, which lets the sum below tell the newcomer from the voice it
  // replaced.
  const auto newcomer = m.Play(ConstantClip(1, 100000, 64), 1.0f, true);
  ASSERT_NE(newcomer, 0u);
  EXPECT_FALSE(m.IsPlaying(ids[0]));
  EXPECT_TRUE(m.IsPlaying(ids[1]));
  EXPECT_TRUE(m.IsPlaying(newcomer));
  // One voice out and one in: the victim no longer counts, although its fade is still to be
  // rendered.
  EXPECT_EQ(m.PlayingCount(), kMaxVoices);
  EXPECT_GT(victimClip.use_count(), 1);  // still held: the render has yet to fade it out

  // The newcomer sounds in full from the first frame; the victim fades linearly instead of cutting.
  const auto out = RenderFrames(m, kStealRampFrames + 64, 100);
  // 511 * 32 + 64 = 16416, or about 0.501 of full scale.
  const double steady = (511 * 32 + 64) * kS;
  for (int i = 0; i < kStealRampFrames + 64; ++i) {
    const double fade = i < kStealRampFrames ? 32 * kS * (1.0 - (i + 1.0) / kStealRampFrames) : 0.0;
    ASSERT_NEAR(Left(out, i), steady + fade, 1e-6) << i;
  }
  m.Collect();
  EXPECT_EQ(victimClip.use_count(), 1);  // held only until its fade was over

  EXPECT_NE(m.Play(clip, 1.0f, true), 0u);  // the next steal takes the next oldest
  EXPECT_FALSE(m.IsPlaying(ids[1]));
  EXPECT_TRUE(m.IsPlaying(ids[2]));
}

TEST(Mixer, ControlAndRenderPathsDoNotAllocate) {
  Mixer m;
  auto mono = ConstantClip(1, 3000, 100);
  auto stereo = ConstantClip(2, 700, -100);
  // The buffers, like the clips, are allocated before the probe exists, so only the mixer's own
  // calls are measured.
  std::vector<float> out(2 * kMaxDeviceBlockFrames);
  std::vector<Mixer::VoiceId> ids(2000);
  int64_t allocations = 0;
  {
    AllocationProbe probe;
    // 700 plays a round are more than the 512 voices, so stealing is measured along with ordinary
    // plays.
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 700; ++i)
        ids[static_cast<std::size_t>(i)] = m.Play(i % 2 ? mono : stereo, 0.1f, i % 3 == 0);
      for (int block : {1, 31, 256, kMaxDeviceBlockFrames}) m.Render(out.data(), block);
      for (int i = 0; i < 700; i += 3) m.SetVolume(ids[static_cast<std::size_t>(i)], 0.05f);
      for (int i = 0; i < 700; i += 5) m.Stop(ids[static_cast<std::size_t>(i)]);
      for (int block : {8192, 100, 7}) m.Render(out.data(), block);
      m.Collect();
      (void)m.PlayingCount();
    }
    // Read while the probe is alive and checked after it is gone, which keeps the assertion itself
    // out of the count.
    allocations = probe.count();
  }
  EXPECT_EQ(allocations, 0);
}

// The render on its own thread, the control side dropping its clip references as fast as it can: under the
// address sanitizer any read of a freed clip fails here. Afterwards every clip must be released.
TEST(Mixer, RenderThreadNeverOutlivesAClip) {
  Mixer m;
  std::atomic<bool> running{true};
  std::thread render([&] {
    std::vector<float> out(2 * 1024);
    int block = 1;
    while (running.load(std::memory_order_relaxed)) {
      m.Render(out.data(), block);
      // Varies the block length: 1, 62, 123 and so on up to 550, then 550 % 512 + 61 = 99. The
      // largest possible value is 511 + 61 = 572, which fits the 1024-frame buffer.
      block = block % 512 + 61;
    }
  });
  // Weak references watch the clips without keeping them alive; they expire once the mixer drops
  // its last reference.
  std::vector<std::weak_ptr<const AudioClip>> released;
  std::vector<Mixer::VoiceId> ids;
  std::mt19937 rng(11);
  for (int i = 0; i < 4000; ++i) {
    auto clip = ConstantClip(1 + i % 2, 50 + (i * 37) % 2000, 300);
    // Must come before the move below, which leaves clip empty.
    released.push_back(clip);
    ids.push_back(m.Play(std::move(clip), 0.2f, i % 7 == 0));
    // The id picked may belong to a voice that has ended, or be 0 for a play that was dropped;
    // both must be harmless.
    if (i % 3 == 0) m.SetVolume(ids[rng() % ids.size()], 0.1f);
    if (i % 4 == 0) m.Stop(ids[rng() % ids.size()]);
    if (i % 16 == 0) m.Collect();
  }
  // Looping voices do not end by themselves, so without these stops their clips would be held for
  // good.
  for (auto id : ids) m.Stop(id);
  auto allReleased = [&] {
    return std::all_of(released.begin(), released.end(), [](const auto& w) { return w.expired(); });
  };
  // The render thread is still running and finishes the fades, while Collect here sends held-back
  // stops and releases clips. The spin is bounded so that a leaked clip fails the test rather than
  // hanging it.
  for (int spin = 0; spin < 100000 && !allReleased(); ++spin) {
    m.Collect();
    std::this_thread::yield();
  }
  running = false;
  // The thread must be gone before this one calls Render below, so that two threads do not render
  // at once.
  render.join();
  EXPECT_EQ(m.PlayingCount(), 0);
  // Whatever the spin left (a stop still held back, a fade still going) finishes here on one thread.
  m.Collect();
  std::vector<float> out(2 * 1024);
  m.Render(out.data(), 1024);
  m.Collect();
  EXPECT_TRUE(std::all_of(released.begin(), released.end(), [](const auto& w) { return w.expired(); }));
}

}  // namespace
}  // namespace tunelet_audio_test
