// Renders the instrument clips and interface sounds the toy plays, at build time, from a
// General MIDI soundfont: render-samples --soundfont PATH --out DIR [--time]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalog.h"
#include "dsp.h"
#include "loudness.h"
#include "synth.h"
#include "wav_file.h"
#include "work_queue.h"

namespace fs = std::filesystem;
using namespace tunelet::samples;

namespace {

constexpr int kSampleRate = 48000;

// Long enough for every instrument to settle into its sustain and for a held key to ring out
// convincingly; longer would only make the clips bigger.
constexpr double kHoldSeconds = 1.5;
constexpr double kMaxReleaseSeconds = 6.0;

constexpr double kTailFloorDb = -60.0;
constexpr double kFadeSeconds = 0.015;

constexpr double kPreferredLufs = -20.0;
constexpr double kPeakCeilingDbfs = -1.0;
// Rounding to 16 bits can lift a peak by half a step; aiming this much lower keeps the stored
// file itself under the ceiling.
constexpr double kCeilingMarginDb = 0.01;
// Interface sounds sit a little under the instruments so they never cover what the child plays.
constexpr double kEffectsBelowNotesLu = 3.0;

constexpr std::string_view kUsage = "usage: render-samples --soundfont PATH --out DIR [--time]";

struct Options {
  fs::path soundfont;
  fs::path out;
  bool time = false;
};

struct Clip {
  fs::path file;  // relative to the output directory
  Performance performance;
  bool is_note = true;
  double max_seconds = 0.0;  // interface sounds are cut to length; 0 leaves the natural release
  double fade_seconds = kFadeSeconds;
  std::vector<float> audio;
  ClipLevel level{};
};

struct UsageError {
  std::string message;
};

Options parse_arguments(int argc, char** argv) {
  Options options;
  bool have_soundfont = false;
  bool have_out = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{"missing value for " + std::string(arg)};
      return argv[++i];
    };
    if (arg == "--soundfont") {
      options.soundfont = value();
      have_soundfont = true;
    } else if (arg == "--out") {
      options.out = value();
      have_out = true;
    } else if (arg == "--time") {
      options.time = true;
    } else {
      throw UsageError{"unknown argument '" + std::string(arg) + "'"};
    }
  }
  if (!have_soundfont || options.soundfont.empty()) throw UsageError{"--soundfont PATH is required"};
  if (!have_out || options.out.empty()) throw UsageError{"--out DIR is required"};
  return options;
}

std::vector<Clip> plan_clips() {
  std::vector<Clip> clips;
  const fs::path instruments = fs::path("Audio") / "Instruments";
  for (const Instrument& instrument : kInstruments) {
    for (const Key& key : kKeys) {
      Clip clip;
      clip.file = instruments / (std::string(instrument.prefix) + std::string(key.suffix) + ".wav");
      clip.performance = {instrument.program, {{key.midi_key, 0.0}}, kHoldSeconds, kMaxReleaseSeconds};
      clips.push_back(std::move(clip));
    }
  }

  const fs::path effects = fs::path("Audio") / "Effects";
  Clip click;
  click.file = effects / "click.wav";
  // A high woodblock tap: dry and short, so rapid taps on buttons stay distinct.
  click.performance = {115, {{84, 0.0}}, 0.05, 1.0};
  click.is_note = false;
  click.max_seconds = 0.12;
  click.fade_seconds = 0.02;
  clips.push_back(std::move(click));

  Clip chime;
  chime.file = effects / "switchmode.wav";
  // A quick rising C major arpeggio on glockenspiel, left to ring briefly: "something changed".
  chime.performance = {9, {{84, 0.0}, {88, 0.07}, {91, 0.14}}, 0.5, 2.0};
  chime.is_note = false;
  chime.max_seconds = 0.9;
  chime.fade_seconds = 0.2;
  clips.push_back(std::move(chime));
  return clips;
}

std::size_t frames(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kSampleRate)); }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kCeilingDbfs = kPeakCeilingDbfs - kCeilingMarginDb;

// Shapes a freshly rendered clip and scales it to peak exactly at the ceiling, the loudest it may
// ever be; its loudness there bounds the level the whole set can share.
void prepare(Clip& clip) {
  trim_tail(clip.audio, kTailFloorDb, frames(clip.fade_seconds));
  if (clip.max_seconds > 0.0) limit_length(clip.audio, frames(clip.max_seconds), frames(clip.fade_seconds));
  if (clip.audio.empty()) throw std::runtime_error("rendered silence for " + clip.file.string());
  apply_gain(clip.audio, kCeilingDbfs - to_db(peak_abs(clip.audio)));
  clip.level = {clip_loudness(clip.audio, kSampleRate), kCeilingDbfs};
  if (!std::isfinite(clip.level.loudness_lufs)) {
    throw std::runtime_error("rendered silence for " + clip.file.string());
  }
}

// Brings a prepared clip down to `wanted_lufs`. Gated loudness is not exactly proportional to
// gain: turning a clip down pushes more of its quiet tail under the absolute gate. So the gain is
// corrected against a fresh measurement until the clip reads the wanted level. It only ever
// attenuates, so the peak stays under the ceiling.
void bring_to(Clip& clip, double wanted_lufs) {
  constexpr double kToleranceLu = 0.01;
  constexpr int kMaxPasses = 4;
  std::vector<float> scaled;
  double gain_db = std::min(0.0, wanted_lufs - clip.level.loudness_lufs);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    scaled = clip.audio;
    apply_gain(scaled, gain_db);
    const double error = wanted_lufs - clip_loudness(scaled, kSampleRate);
    if (std::fabs(error) <= kToleranceLu || (gain_db >= 0.0 && error > 0.0)) break;
    gain_db = std::min(0.0, gain_db + error);
  }
  clip.audio = std::move(scaled);
}

int run(const Options& options) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();

  std::error_code ec;
  if (!fs::is_regular_file(options.soundfont, ec)) {
    std::fprintf(stderr, "render-samples: soundfont not found: %s\n", options.soundfont.c_str());
    return 1;
  }
  // Made first so an unusable output location fails before any rendering time is spent.
  fs::create_directories(options.out / "Audio" / "Instruments");
  fs::create_directories(options.out / "Audio" / "Effects");

  std::vector<Clip> clips = plan_clips();
  Synth synth(options.soundfont.string(), kSampleRate);
  const double load_seconds = seconds_since(started);

  // The synthesizer is one instance and renders strictly in order; shaping and measuring each
  // finished clip overlaps with rendering the next ones.
  const std::size_t helpers = std::max(1u, std::thread::hardware_concurrency());
  WorkQueue queue(helpers);
  const auto render_start = Clock::now();
  for (Clip& clip : clips) {
    clip.audio = synth.perform(clip.performance);
    queue.submit([&clip] { prepare(clip); });
  }
  const double render_seconds = seconds_since(render_start);
  queue.wait();
  const double prepare_seconds = seconds_since(render_start);

  std::vector<ClipLevel> note_levels;
  for (const Clip& clip : clips) {
    if (clip.is_note) note_levels.push_back(clip.level);
  }
  const double target = common_target(note_levels, kPreferredLufs, kCeilingDbfs);

  const auto level_start = Clock::now();
  for (Clip& clip : clips) {
    queue.submit([&clip, target] { bring_to(clip, clip.is_note ? target : target - kEffectsBelowNotesLu); });
  }
  queue.wait();
  const double level_seconds = seconds_since(level_start);

  // Written one after another: files created and renamed in one directory from many threads at
  // once contend in the file system and end up slower than a single writer.
  const auto write_start = Clock::now();
  std::size_t unchanged = 0;
  for (const Clip& clip : clips) {
    if (write_wav_atomically(options.out / clip.file, clip.audio, kSampleRate) == WriteResult::kUnchanged) {
      ++unchanged;
    }
  }
  const double write_seconds = seconds_since(write_start);

  std::printf("render-samples: %zu clips at %.1f LUFS into %s (%zu unchanged)\n", clips.size(), target,
              options.out.c_str(), unchanged);
  if (options.time) {
    std::printf("render-samples: %.3f s (load %.3f, render %.3f, shaped by %.3f, level %.3f, write %.3f)\n",
                seconds_since(started), load_seconds, render_seconds, prepare_seconds, level_seconds,
                write_seconds);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse_arguments(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "render-samples: %s (%.*s)\n", e.message.c_str(), static_cast<int>(kUsage.size()),
                 kUsage.data());
    return 2;
  }
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-samples: %s\n", e.what());
    return 1;
  }
}
