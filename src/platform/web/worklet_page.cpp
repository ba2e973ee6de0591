// The page's sound as the page's program has it: the calls go to web/page.js through the JavaScript below.
#include <emscripten.h>

#include "platform/web/worklet_sink.hpp"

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

class Page final : public PageSound {
 public:
  void PostCommands(const double* words, int count) override { PagePostCommands(words, count); }
  void SendClip(double id, const int16_t* samples, int count, double frames, int channels) override {
    PageSendClip(id, samples, count, frames, channels);
  }
  void ForgetClip(double id) override { PageForgetClip(id); }
  void Rest() override { PageRestSound(); }
  void Wake() override { PageWakeSound(); }
};

PageSound& ThePage() {
  static Page page;
  return page;
}

}  // namespace

std::unique_ptr<AudioSink> OpenWorkletSink(const SinkOptions& options, std::string*) {
  return std::make_unique<WorkletSink>(*options.mixer, ThePage());
}

std::unique_ptr<AudioSink> MissingWorkletSink(const SinkOptions& options) {
  return std::make_unique<WorkletSink>(*options.mixer, ThePage());
}

}  // namespace Quillmark::Platform::Web
