#include "platform/pulse/pulse_sound.hpp"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/audio/audio_constants.hpp"

namespace Quillmark::Platform::Pulse {
namespace {

constexpr int64_t kFrameBytes = 2 * sizeof(float);
// The stream's queue as the server sees it. Its requests for data are not waited for: the writer keeps its own
// pace, so this only bounds what may be written ahead.
constexpr double kQueueSeconds = 2;
// How far ahead of what it plays the server may buffer for its sink: small while sound is due, longer while
// resting so that the server wakes less. How much longer is the server's: PipeWire's takes a stream back at
// once however long its buffer was, PulseAudio's only as far back as its sink's present buffer allows, so a long
// one there would leave the first note behind what the sink had already made of the quiet (measured with the
// first-tap bench: 100 ms there costs the first tap 11 to 17 ms; 12 ms costs it nothing, for about 1 % of a core
// in the server at rest against 2 % at 5 ms).
constexpr double kPlaySinkSeconds = 0.005;
constexpr double kRestSinkSeconds = 0.012;
constexpr double kRestSinkSecondsOnPipeWire = 0.1;
// What a wake writes before the stream starts again, from where it stopped.
constexpr double kWakeAheadSeconds = 0.03;
// PipeWire's session manager suspends a sink that has been idle for 5 s, and a stream that starts again just as
// it does can be left half linked (one channel silent). A corked stream there plays a moment of silence this
// often while it rests.
constexpr double kKeepAliveSeconds = 3;
constexpr double kKeepAliveRunSeconds = 0.03;
// A server that has not answered a connection, a new stream or a question in this long is taken as not there.
constexpr double kAnswerSeconds = 2;

int64_t BytesFor(double seconds) { return static_cast<int64_t>(seconds * kMixRate) * kFrameBytes; }

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The stream's buffer attributes for a sink buffer of `seconds`: with the latency adjusted, the server gives its
// sink (tlength - 2 minreq) / 2 of the stream's time. Never held back waiting for a fill (prebuf 0): what is
// written plays, and a gap only skips.
pa_buffer_attr Attributes(double seconds) {
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(BytesFor(kQueueSeconds));
  attr.prebuf = 0;
  attr.minreq =
      static_cast<uint32_t>((BytesFor(kQueueSeconds) - 2 * BytesFor(seconds)) / 2 / kFrameBytes * kFrameBytes);
  attr.fragsize = static_cast<uint32_t>(-1);
  return attr;
}

// The writer, on the library's own thread: it renders the mixer and writes at absolute stream positions, keeping
// what is written a little ahead of where the server reads. At rest the stream is corked (the server reads
// nothing and relaxes its sink); a wake writes the note where the stream stopped and uncorks it, which the
// server plays at once.
class Device final : public SoundDevice {
 public:
  Device(Mixer& mixer, int bufferFrames, RenderObserver observer)
      : mixer_(mixer),
        blockFrames_(std::clamp(bufferFrames, kMinDeviceBlockFrames, kMaxDeviceBlockFrames)),
        // At 256 frames: 12 ms written ahead of the read position, never nearer to it than 2 ms.
        aheadBytes_(int64_t{blockFrames_} * 9 / 4 * kFrameBytes),
        marginBytes_(int64_t{blockFrames_} * 3 / 8 * kFrameBytes),
        observer_(observer) {}
  ~Device() override { Close(); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool Open(std::string* error) override;
  void Close() override;
  bool Lost(std::string* why) override {
    if (!lost_.load(std::memory_order_acquire)) return false;
    if (why) *why = lostWhy_;
    return true;
  }
  bool CanRest(AudioRest how) const override { return how == AudioRest::Quiet || EveryDeviceCan(how); }
  AudioRest BestRest() const override { return AudioRest::Quiet; }
  void SetResting(AudioRest how, bool resting) override {
    if (how != AudioRest::Quiet || eventFd_ < 0) return;
    // Handed to the library's thread without waiting for its lock: the main thread never blocks on sound.
    wantResting_.store(resting, std::memory_order_release);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(eventFd_, &one, sizeof one);
  }

 private:
  bool Fail(std::string* error, const std::string& what);
  template <class Ready>
  bool WaitFor(const Ready& ready);

  static void OnContext(pa_context* c, void* self);
  static void OnStream(pa_stream* s, void* self);
  static void OnAnswerTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnServerInfo(pa_context*, const pa_server_info* info, void* self);
  static void OnTick(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnKeepAlive(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnWakeup(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
  static void OnCorked(pa_stream*, int, void* self);
  static void OnStopped(pa_stream*, int, void* self);
  static void OnUncorked(pa_stream*, int, void*);

  // The rest run on the library's thread (or with its loop locked).
  void GoneWith(const char* what);
  int64_t ReadPosition();
  int64_t Stopped();
  void Put(int64_t from, int64_t upto);
  void Fill();
  void Restart(pa_time_event* e, double seconds);
  void SetSinkBuffer(double seconds);
  void Cork();
  void Uncork(double ahead);
  void Rest();
  void Wake();

  Mixer& mixer_;
  const int blockFrames_;
  const int64_t aheadBytes_, marginBytes_;
  RenderObserver observer_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* tick_ = nullptr;
  pa_time_event* keepAlive_ = nullptr;
  pa_io_event* wakeup_ = nullptr;
  int eventFd_ = -1;
  bool answerTimedOut_ = false;
  bool closing_ = false;
  bool onPipeWire_ = false;  // the server is PipeWire's: corked rests need the keep-alive
  bool resting_ = false;
  bool corked_ = false;
  bool keepingAlive_ = false;  // uncorked for a keep-alive's moment
  bool moving_ = true;         // the server has been seen reading since the last uncork
  int64_t written_ = 0;        // the stream position the next byte goes to
  int64_t stoppedAt_ = -1;     // where the server stopped reading when corked (-1: not known yet)
  double uncorkedAt_ = 0;
  std::atomic<bool> wantResting_{false};
  std::atomic<bool> lost_{false};
  std::string lostWhy_;  // written before lost_ is set
};

bool Device::Fail(std::string* error, const std::string& what) {
  if (error) *error = what + (context_ ? std::string(": ") + pa_strerror(pa_context_errno(context_)) : "");
  Close();
  return false;
}

void Device::OnContext(pa_context* c, void* self) {
  auto* d = static_cast<Device*>(self);
  const pa_context_state_t s = pa_context_get_state(c);
  if ((s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) && !d->closing_)
    d->GoneWith("the sound server stopped");
  pa_threaded_mainloop_signal(d->loop_, 0);
}

void Device::OnStream(pa_stream* s, void* self) {
  auto* d = static_cast<Device*>(self);
  const pa_stream_state_t st = pa_stream_get_state(s);
  if ((st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) && !d->closing_) d->GoneWith("the sound stream ended");
  pa_threaded_mainloop_signal(d->loop_, 0);
}

void Device::OnAnswerTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* d = static_cast<Device*>(self);
  d->answerTimedOut_ = true;
  pa_threaded_mainloop_signal(d->loop_, 0);
}

void Device::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* d = static_cast<Device*>(self);
  d->onPipeWire_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
  pa_threaded_mainloop_signal(d->loop_, 0);
}

void Device::GoneWith(const char* what) {
  if (lost_.load(std::memory_order_relaxed)) return;
  lostWhy_ = what;
  lost_.store(true, std::memory_order_release);
}

template <class Ready>
bool Device::WaitFor(const Ready& ready) {
  answerTimedOut_ = false;
  pa_time_event* timeout = pa_context_rttime_new(
      context_, pa_rtclock_now() + static_cast<pa_usec_t>(kAnswerSeconds * 1e6), &Device::OnAnswerTimeout, this);
  bool ok = false;
  for (;;) {
    const int r = ready();
    if (r != 0) {
      ok = r > 0;
      break;
    }
    if (answerTimedOut_) break;
    pa_threaded_mainloop_wait(loop_);
  }
  pa_threaded_mainloop_get_api(loop_)->time_free(timeout);
  return ok;
}

bool Device::Open(std::string* error) {
  if (loop_) return true;
  lost_.store(false, std::memory_order_relaxed);
  closing_ = resting_ = corked_ = keepingAlive_ = false;
  moving_ = true;
  wantResting_.store(false, std::memory_order_relaxed);
  written_ = 0;
  stoppedAt_ = -1;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return Fail(error, "the sound server's library would not start");
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tunelet");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "tunelet");
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tunelet", props);
  const auto fail = [&](const std::string& what, bool locked) {
    if (locked) pa_threaded_mainloop_unlock(loop_);
    pa_proplist_free(props);
    return Fail(error, what);
  };
  if (!context_) return fail("the sound server's library would not start", false);
  pa_context_set_state_callback(context_, &Device::OnContext, this);
  // Never start a server of our own: the user's is the one to play through, or none.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return fail("no sound server", false);
  pa_threaded_mainloop_lock(loop_);
  if (pa_threaded_mainloop_start(loop_) < 0) return fail("the sound server's library would not start", true);
  const bool connected = WaitFor([this] {
    const pa_context_state_t s = pa_context_get_state(context_);
    return s == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(s) ? 0 : -1;
  });
  if (!connected) return fail("no sound server", true);
  if (pa_operation* op = pa_context_get_server_info(context_, &Device::OnServerInfo, this)) {
    WaitFor([op] { return pa_operation_get_state(op) == PA_OPERATION_RUNNING ? 0 : 1; });
    pa_operation_unref(op);
  }

  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(kMixRate), 2};
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  stream_ = pa_stream_new_with_proplist(context_, "Tunelet", &format, &map, props);
  if (!stream_) return fail("the sound server refused a stream", true);
  pa_stream_set_state_callback(stream_, &Device::OnStream, this);
  const pa_buffer_attr attr = Attributes(kPlaySinkSeconds);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NOT_MONOTONIC);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
    return fail("the sound server refused a stream", true);
  const bool streaming = WaitFor([this] {
    const pa_stream_state_t s = pa_stream_get_state(stream_);
    return s == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(s) ? 0 : -1;
  });
  if (!streaming) return fail("the sound server refused a stream", true);
  pa_proplist_free(props);
  eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  if (eventFd_ >= 0) wakeup_ = api->io_new(api, eventFd_, PA_IO_EVENT_INPUT, &Device::OnWakeup, this);
  tick_ = pa_context_rttime_new(context_, pa_rtclock_now(), &Device::OnTick, this);
  keepAlive_ = pa_context_rttime_new(context_, PA_USEC_INVALID, &Device::OnKeepAlive, this);
  pa_threaded_mainloop_unlock(loop_);
  return true;
}

void Device::Close() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  closing_ = true;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  for (pa_time_event* e : {tick_, keepAlive_})
    if (e) api->time_free(e);
  if (wakeup_) api->io_free(wakeup_);
  tick_ = keepAlive_ = nullptr;
  wakeup_ = nullptr;
  // Neither waits for the server's answer, so closing takes no longer than the library's thread takes to stop.
  if (stream_) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  stream_ = nullptr;
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  context_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  if (eventFd_ >= 0) close(eventFd_);
  eventFd_ = -1;
}

int64_t Device::ReadPosition() {
  // Where the server reads, from its last account carried forward on the clock while it plays. Not the
  // library's smoothed playing time, which can be tens of milliseconds off the read position (PipeWire's
  // server, or a sink whose buffer just changed length): writing behind where the server reads loses sound.
  const pa_timing_info* t = stream_ ? pa_stream_get_timing_info(stream_) : nullptr;
  if (!t || t->read_index_corrupt) return -1;
  const double since = t->playing ? static_cast<double>(pa_timeval_age(&t->timestamp)) / 1e6 : 0;
  int64_t at = t->read_index + static_cast<int64_t>(since * kMixRate) * kFrameBytes;
  // Just uncorked, before an account shows the server reading again: from where it stopped, on the clock.
  if (!moving_) {
    if (t->playing && t->read_index > stoppedAt_)
      moving_ = true;
    else
      at = std::max(at,
                    stoppedAt_ + static_cast<int64_t>((MonotonicSeconds() - uncorkedAt_) * kMixRate) * kFrameBytes);
  }
  return at;
}

int64_t Device::Stopped() {
  if (stoppedAt_ < 0) {
    const pa_timing_info* t = pa_stream_get_timing_info(stream_);
    stoppedAt_ = t ? t->read_index : written_;
  }
  return stoppedAt_;
}

void Device::Put(int64_t from, int64_t upto) {
  bool seek = true;
  while (from < upto) {
    void* data = nullptr;
    auto bytes = static_cast<size_t>(upto - from);
    if (pa_stream_begin_write(stream_, &data, &bytes) < 0 || !data || bytes < kFrameBytes) return;
    bytes -= bytes % kFrameBytes;
    const int frames = static_cast<int>(bytes / kFrameBytes);
    auto* out = static_cast<float*>(data);
    mixer_.Render(out, frames);
    if (observer_.see) observer_.see(out, frames, observer_.context);
    // Absolute positions: the library keeps knowing where the stream stands, even after a seek.
    if (pa_stream_write(stream_, data, bytes, nullptr, seek ? from : 0,
                        seek ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE) < 0)
      return;
    seek = false;
    from += static_cast<int64_t>(bytes);
    written_ = from;
  }
}

void Device::Fill() {
  const int64_t read = ReadPosition();
  if (read < 0) {
    // Before the server's first account: a first stretch from the start.
    if (written_ == 0) Put(0, aheadBytes_);
    return;
  }
  // Fallen behind the server (a stalled thread): what could not be in time is skipped, never played late.
  const int64_t from = std::max(written_, read + marginBytes_);
  if (from < read + aheadBytes_) Put(from, read + aheadBytes_);
}

void Device::Restart(pa_time_event* e, double seconds) {
  if (e) pa_context_rttime_restart(context_, e, pa_rtclock_now() + static_cast<pa_usec_t>(seconds * 1e6));
}

void Device::SetSinkBuffer(double seconds) {
  const pa_buffer_attr attr = Attributes(seconds);
  if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) pa_operation_unref(op);
}

void Device::OnTick(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* d = static_cast<Device*>(self);
  if (d->corked_ || !d->stream_ || pa_stream_get_state(d->stream_) != PA_STREAM_READY) return;
  d->Fill();
  d->Restart(d->tick_, static_cast<double>(d->blockFrames_) / kMixRate);
}

void Device::OnCorked(pa_stream* s, int, void* self) {
  if (pa_operation* op = pa_stream_update_timing_info(s, &Device::OnStopped, self)) pa_operation_unref(op);
}

void Device::OnStopped(pa_stream* s, int, void* self) {
  auto* d = static_cast<Device*>(self);
  if (!d->corked_) return;
  if (const pa_timing_info* t = pa_stream_get_timing_info(s)) d->stoppedAt_ = t->read_index;
}

void Device::OnUncorked(pa_stream* s, int, void*) {
  if (pa_operation* op = pa_stream_update_timing_info(s, nullptr, nullptr)) pa_operation_unref(op);
}

void Device::Cork() {
  corked_ = true;
  pa_context_rttime_restart(context_, tick_, PA_USEC_INVALID);
  stoppedAt_ = -1;
  if (pa_operation* op = pa_stream_cork(stream_, 1, &Device::OnCorked, this)) pa_operation_unref(op);
}

void Device::Uncork(double ahead) {
  // The sound goes where the stream stopped, which the server plays first once it reads again.
  const int64_t at = Stopped();
  Put(at, at + BytesFor(ahead));
  if (pa_operation* op = pa_stream_cork(stream_, 0, &Device::OnUncorked, this)) pa_operation_unref(op);
  uncorkedAt_ = MonotonicSeconds();
  moving_ = false;
  corked_ = false;
  Restart(tick_, static_cast<double>(blockFrames_) / kMixRate);
}

void Device::Rest() {
  resting_ = true;
  Cork();
  SetSinkBuffer(onPipeWire_ ? kRestSinkSecondsOnPipeWire : kRestSinkSeconds);
  if (onPipeWire_) Restart(keepAlive_, kKeepAliveSeconds);
}

void Device::Wake() {
  resting_ = false;
  pa_context_rttime_restart(context_, keepAlive_, PA_USEC_INVALID);
  SetSinkBuffer(kPlaySinkSeconds);
  if (keepingAlive_) {
    // Already playing its moment of silence: the note follows what was written.
    keepingAlive_ = false;
    Fill();
    return;
  }
  Uncork(kWakeAheadSeconds);
}

void Device::OnKeepAlive(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* d = static_cast<Device*>(self);
  if (!d->resting_ || !d->stream_) return;
  if (!d->keepingAlive_) {
    d->keepingAlive_ = true;
    d->Uncork(kKeepAliveRunSeconds * 2 / 3);
    d->Restart(d->keepAlive_, kKeepAliveRunSeconds);
  } else {
    d->keepingAlive_ = false;
    d->Cork();
    d->Restart(d->keepAlive_, kKeepAliveSeconds);
  }
}

void Device::OnWakeup(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  auto* d = static_cast<Device*>(self);
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
  const bool resting = d->wantResting_.load(std::memory_order_acquire);
  if (resting == d->resting_ || !d->stream_) return;
  if (resting)
    d->Rest();
  else
    d->Wake();
}

}  // namespace

std::unique_ptr<SoundDevice> MakeSoundDevice(Mixer& mixer, int bufferFrames, RenderObserver observer) {
  return std::make_unique<Device>(mixer, bufferFrames, observer);
}

}  // namespace Quillmark::Platform::Pulse
