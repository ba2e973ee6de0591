#include "synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include "dsp.h"

namespace tunelet::samples {

namespace {

constexpr int kVelocity = 100;
constexpr int kChannel = 0;

// The synthesizer computes audio in blocks of this many frames. Asking for whole blocks leaves
// nothing half-rendered in its buffer to leak into the next clip, and puts every note-on and
// note-off exactly where it was scheduled.
constexpr std::size_t kSynthBlock = 64;

// Rendering proceeds in slices of this many frames, checking between them whether the sound has
// died. Large slices matter: each call into the synthesizer has a fixed cost.
constexpr std::size_t kSlice = kSynthBlock * 128;

// After the release, rendering stops once consecutive slices stay this far below the clip's peak:
// safely under the level the tail is later trimmed at, so the trim point is always rendered.
constexpr double kQuietDb = -66.0;
constexpr int kQuietSlicesToStop = 2;

std::size_t frames_at(double seconds, int sample_rate) {
  const auto frames = static_cast<std::size_t>(std::llround(seconds * sample_rate));
  return (frames + kSynthBlock / 2) / kSynthBlock * kSynthBlock;
}

void quiet_log(int, const char*, void*) {}

// The synthesizer reports why a load failed only through its log; keep the latest message so the
// failure can be told in one line together with the file it concerns.
std::string& last_synth_error() {
  static std::string message;
  return message;
}

void remember_error(int, const char* message, void*) { last_synth_error() = message ? message : ""; }

std::string with_reason(std::string what) {
  if (!last_synth_error().empty()) what += " (" + last_synth_error() + ")";
  return what;
}

}  // namespace

struct Synth::State {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int sfont_id = -1;
  int sample_rate = 0;
  std::vector<float> left;
  std::vector<float> right;

  ~State() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  // Renders `frames` more frames and appends them to `out` as mono.
  void render(std::size_t frames, std::vector<float>& out) {
    left.resize(frames);
    right.resize(frames);
    if (fluid_synth_write_float(synth, static_cast<int>(frames), left.data(), 0, 1, right.data(), 0, 1) !=
        FLUID_OK) {
      throw std::runtime_error(with_reason("synthesizer failed to render"));
    }
    const std::size_t base = out.size();
    out.resize(base + frames);
    for (std::size_t i = 0; i < frames; ++i) out[base + i] = 0.5f * (left[i] + right[i]);
  }
};

Synth::Synth(const std::string& soundfont_path, int sample_rate) : state_(std::make_unique<State>()) {
  // Informational chatter would bury the build log; errors are folded into the failure below.
  fluid_set_log_function(FLUID_PANIC, remember_error, nullptr);
  fluid_set_log_function(FLUID_ERR, remember_error, nullptr);
  fluid_set_log_function(FLUID_WARN, quiet_log, nullptr);
  fluid_set_log_function(FLUID_INFO, quiet_log, nullptr);
  fluid_set_log_function(FLUID_DBG, quiet_log, nullptr);

  State& s = *state_;
  s.sample_rate = sample_rate;
  s.settings = new_fluid_settings();
  if (!s.settings) throw std::runtime_error("cannot create synthesizer settings");
  fluid_settings_setnum(s.settings, "synth.sample-rate", sample_rate);
  // Clips are dry: any room sound is the player's business, and reverb tails would defeat trimming.
  fluid_settings_setint(s.settings, "synth.reverb.active", 0);
  fluid_settings_setint(s.settings, "synth.chorus.active", 0);
  // Only a handful of the font's presets are used: load just their samples, and don't pin the
  // font in memory, which costs far more time than this one-shot run could gain.
  fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(s.settings, "synth.lock-memory", 0);

  s.synth = new_fluid_synth(s.settings);
  if (!s.synth) throw std::runtime_error("cannot create the synthesizer");
  // Checked up front: handed something else, the loader complains on stderr in its own words.
  if (!fluid_is_soundfont(soundfont_path.c_str())) {
    throw std::runtime_error("not a soundfont: " + soundfont_path);
  }
  s.sfont_id = fluid_synth_sfload(s.synth, soundfont_path.c_str(), 0);
  if (s.sfont_id == FLUID_FAILED) throw std::runtime_error(with_reason("cannot load soundfont: " + soundfont_path));
}

Synth::~Synth() = default;

std::vector<float> Synth::perform(const Performance& performance) {
  State& s = *state_;
  if (fluid_synth_program_select(s.synth, kChannel, s.sfont_id, 0, performance.program) != FLUID_OK) {
    throw std::runtime_error(with_reason("soundfont has no bank 0 program " + std::to_string(performance.program)));
  }

  std::vector<Strike> strikes = performance.strikes;
  std::stable_sort(strikes.begin(), strikes.end(),
                   [](const Strike& a, const Strike& b) { return a.at_seconds < b.at_seconds; });

  const std::size_t release_frame = frames_at(performance.release_at_seconds, s.sample_rate);
  const std::size_t last_frame = release_frame + frames_at(performance.max_release_seconds, s.sample_rate);
  std::vector<float> out;
  out.reserve(last_frame);

  std::size_t next_strike = 0;
  bool released = false;
  double quiet = 0.0;
  int quiet_slices = 0;
  while (out.size() < last_frame) {
    while (next_strike < strikes.size() &&
           frames_at(strikes[next_strike].at_seconds, s.sample_rate) <= out.size()) {
      fluid_synth_noteon(s.synth, kChannel, strikes[next_strike++].midi_key, kVelocity);
    }
    if (!released && out.size() >= release_frame) {
      for (const Strike& strike : strikes) fluid_synth_noteoff(s.synth, kChannel, strike.midi_key);
      released = true;
      quiet = peak_abs(out) * from_db(kQuietDb);
    }

    std::size_t until = last_frame;
    if (next_strike < strikes.size())
      until = std::min(until, frames_at(strikes[next_strike].at_seconds, s.sample_rate));
    if (!released) until = std::min(until, release_frame);
    const std::size_t begin = out.size();
    s.render(std::min(kSlice, until - begin), out);

    // Struck sounds (xylophone, harp) may die away on their own, before or after the release.
    if (next_strike == strikes.size() && fluid_synth_get_active_voice_count(s.synth) == 0) break;
    if (released) {
      const double slice_peak = peak_abs(std::span<const float>(out).subspan(begin));
      quiet_slices = slice_peak < quiet ? quiet_slices + 1 : 0;
      if (quiet_slices == kQuietSlicesToStop) break;
    }
  }

  // Whatever still sounds must not bleed into the next clip.
  fluid_synth_all_sounds_off(s.synth, -1);
  return out;
}

}  // namespace tunelet::samples
