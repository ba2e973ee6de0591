// The page's sink: the browser's audio worklet, which renders the mix itself with the mixer's render side built
// into a module of its own (worklet_mixer.cpp). Here, after each frame, the commands the frame queued are handed
// to the page (web/page.js), which posts them to the worklet's port, each clip a Play needs posted once before;
// what the worklet reports finished comes back through Heard, so the mixer lets go of voices and clips as it
// would after a render of its own.
//
// | page's sound       | after a frame                              | rest / wake                              |
// |--------------------|--------------------------------------------|------------------------------------------|
// | not started        | commands wait in the mixer's ring: the     | -                                        |
// |                    | first touch's note is heard when it starts |                                          |
// | worklet            | commands and new clips to the worklet      | the context suspended / resumed          |
// | script (fallback)  | nothing: the page's script processor asks  | the same                                 |
// |                    | the mixer for each block on this thread    |                                          |
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_sink.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/audio/sink_table.hpp"

namespace Quillmark::Platform::Web {

// The page's side of the sound (web/page.js, Module.tuneletSound): each call posts one message to the worklet's
// port, or rests or wakes the audio context, copying what it is given, so nothing is held past the call. The
// page's program posts through worklet_page.cpp; a test hears the calls itself.
class PageSound {
 public:
  virtual ~PageSound() = default;
  virtual void PostCommands(const double* words, int count) = 0;
  virtual void SendClip(double id, const int16_t* samples, int count, double frames, int channels) = 0;
  virtual void ForgetClip(double id) = 0;
  // The context suspended stops the worklet's renders altogether while the app rests.
  virtual void Rest() = 0;
  virtual void Wake() = 0;
};

class WorkletSink final : public AudioSink {
 public:
  enum class Sound { NotStarted, Worklet, Script };
  // Numbers per command posted: kind, slot, generation, volume, clip (-1 none), loop, steal sequence.
  static constexpr int kCommandWords = 7;

  WorkletSink(Mixer& mixer, PageSound& page);

  std::string_view name() const override { return "worklet"; }
  void AfterFrame(const FrameSound& frame) override;
  void Rest() override;
  void Wake() override;

  // The page started its sound this way (or fell back to the script processor).
  void Started(Sound how);
  Sound sound() const { return sound_; }
  // The worklet's report: pairs of slot and generation finished, and the latest retired steal (negative: none).
  void Heard(const uint32_t* finished, int pairs, double retired);

 private:
  void Relay();
  // The page's id for `clip`, posted to it first if it is new there; -1 for none.
  double ClipId(const std::shared_ptr<const AudioClip>& clip);
  void ForgetGoneClips();

  Mixer& mixer_;
  PageSound& page_;
  Sound sound_ = Sound::NotStarted;
  struct Sent {
    double id;
    std::weak_ptr<const AudioClip> clip;
  };
  std::map<const AudioClip*, Sent> sent_;
  double nextClipId_ = 1;
  std::vector<double> batch_;
};

std::unique_ptr<AudioSink> OpenWorkletSink(const SinkOptions& options, std::string* why);
std::unique_ptr<AudioSink> MissingWorkletSink(const SinkOptions& options);

}  // namespace Quillmark::Platform::Web
