// A sink over a sound device, and the one place its rest and its failures are decided:
//
// | state   | after a frame                                        | Rest              | Wake |
// |---------|------------------------------------------------------|-------------------|----------------------------|
// | playing | the device renders; if it was lost: closed, missing  | resting           | - | | resting | if the
// device was lost: closed, missing              | -                 | playing (reopened if it    | |         | | |
// was closed; failed: missing)| | missing | the mix is rendered here at the clock's pace, so     | - | - | | |
// voices still end; while something sounds the device  |                   |                            | | | is
// opened again, at most once a kRetrySeconds        |                   |                            |
//
// Resting is the device's best way unless another was asked for that it can do (else closing). Each change of
// state that loses or regains the sound says so in one line; a retry that fails says nothing more.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_sink.hpp"
#include "platform/audio/clock_sink.hpp"
#include "platform/audio/sound_device.hpp"

namespace Quillmark::Platform {

class DeviceSink final : public AudioSink {
 public:
  using Report = std::function<void(const std::string& line)>;
  static constexpr double kRetrySeconds = 1;

  // How the sink begins: opening the device (a failure is reported), with it already open, or missing (the caller
  // said why) until the first note.
  enum class Start { Open, Opened, Missing };
  // `report` gets each line; none given: standard error.
  DeviceSink(std::string name, Mixer& mixer, std::unique_ptr<SoundDevice> device, AudioRest rest = AudioRest::Auto,
             Report report = {}, Start start = Start::Open);
  ~DeviceSink() override;
  DeviceSink(const DeviceSink&) = delete;
  DeviceSink& operator=(const DeviceSink&) = delete;

  enum class State { Playing, Resting, Missing };
  State state() const { return state_; }
  // How this sink rests: the way asked for if the device can, its best way otherwise.
  AudioRest rest() const { return rest_; }

  std::string_view name() const override { return name_; }
  void AfterFrame(const FrameSound& frame) override;
  void Rest() override;
  void Wake() override;

 private:
  void GoMissing(const std::string& line);
  bool TryOpen(std::string* error);

  std::string name_;
  std::unique_ptr<SoundDevice> device_;
  AudioRest rest_;
  Report report_;
  ClockSink silent_;  // the mix while the device is missing
  State state_ = State::Missing;
  bool open_ = false;
  double lastTry_ = 0;
  double lastNow_ = 0;
  double lastTime_ = 0;
  bool timed_ = false;  // lastTry_ is on the frames' clock (set at the first frame)
};

}  // namespace Quillmark::Platform
