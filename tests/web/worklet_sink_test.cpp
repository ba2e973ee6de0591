// The page's sink without a browser: what reaches the page before its sound starts, in the worklet and in the
// script processor, and how clips are sent once and forgotten once gone.
#include "platform/web/worklet_sink.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/clip.hpp"
#include "platform/audio/mix_renderer.hpp"

namespace Quillmark::Platform::Web {
namespace {

// Hears what the sink hands the page.
class FakePage final : public PageSound {
 public:
  void PostCommands(const double* words, int count) override { posts.emplace_back(words, words + count); }
  void SendClip(double id, const int16_t*, int, double, int) override { sent.push_back(id); }
  void ForgetClip(double id) override { forgotten.push_back(id); }
  void Rest() override { ++rests; }
  void Wake() override { ++wakes; }

  std::vector<std::vector<double>> posts;
  std::vector<double> sent, forgotten;
  int rests = 0, wakes = 0;
};

std::shared_ptr<AudioClip> Clip() {
  auto clip = std::make_shared<AudioClip>();
  clip->frames = 480;
  clip->samples.assign(480, 0);
  return clip;
}

TEST(WorkletSink, ANoteBeforeTheSoundStartsWaitsAndEachWayOfSoundingTakesItsShare) {
  using Sound = WorkletSink::Sound;
  struct Case {
    const char* what;
    bool start;
    Sound how;
    size_t posts;    // command batches the page got for one frame's note
    int restsWakes;  // rests and wakes the page heard, each
  };
  const Case cases[] = {
      {"not started: the note waits in the ring, the page hears nothing", false, Sound::NotStarted, 0, 0},
      {"worklet: the waiting note goes first, with its clip", true, Sound::Worklet, 1, 1},
      {"script processor: it asks the mixer itself; only rest and wake", true, Sound::Script, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer mixer;
    FakePage page;
    WorkletSink sink(mixer, page);
    const auto clip = Clip();
    ASSERT_TRUE(mixer.Play(clip, 1, false));
    sink.AfterFrame({});
    EXPECT_TRUE(page.posts.empty()) << "nothing before the page's sound starts";
    if (c.start) sink.Started(c.how);
    sink.AfterFrame({});
    EXPECT_EQ(page.posts.size(), c.posts);
    if (!page.posts.empty()) {
      ASSERT_EQ(page.posts[0].size(), static_cast<size_t>(WorkletSink::kCommandWords));
      EXPECT_EQ(page.posts[0][0], MixCommand::kPlay);
      ASSERT_EQ(page.sent.size(), 1u) << "the clip goes before the command that plays it";
      EXPECT_EQ(page.posts[0][4], page.sent[0]);
    }
    sink.Rest();
    sink.Wake();
    EXPECT_EQ(page.rests, c.restsWakes);
    EXPECT_EQ(page.wakes, c.restsWakes);
  }
}

TEST(WorkletSink, AClipIsSentOnceAndForgottenOnceNothingHoldsIt) {
  Mixer mixer;
  FakePage page;
  WorkletSink sink(mixer, page);
  sink.Started(WorkletSink::Sound::Worklet);
  auto clip = Clip();
  ASSERT_TRUE(mixer.Play(clip, 1, false));
  ASSERT_TRUE(mixer.Play(clip, 1, false));
  sink.AfterFrame({});
  EXPECT_EQ(page.sent.size(), 1u);
  ASSERT_EQ(page.posts.size(), 1u);
  ASSERT_EQ(page.posts[0].size(), 2u * WorkletSink::kCommandWords);
  // The worklet reports both voices finished; the mixer lets go of them and the clip with them.
  const std::vector<double>& words = page.posts[0];
  const uint32_t finished[] = {static_cast<uint32_t>(words[1]), static_cast<uint32_t>(words[2]),
                               static_cast<uint32_t>(words[WorkletSink::kCommandWords + 1]),
                               static_cast<uint32_t>(words[WorkletSink::kCommandWords + 2])};
  sink.Heard(finished, 2, -1);
  mixer.Collect();
  EXPECT_EQ(mixer.PlayingCount(), 0);
  clip.reset();
  sink.Started(WorkletSink::Sound::Worklet);
  EXPECT_EQ(page.forgotten, page.sent) << "the page lets go of a clip nothing here holds";
}

}  // namespace
}  // namespace Quillmark::Platform::Web
