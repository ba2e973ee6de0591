// Renders the instrument clips and interface sounds the toy plays, at build time, from a
// General MIDI soundfont: render-samples --soundfont PATH --out DIR [--time]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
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

// Every clip is brought to this largest momentary loudness. Before clips were matched by what a
// child hears from a tap, the loudest notes (harp, guitar, piano) read about -16 LUFS by this
// measure; matching everyone to them keeps those as loud and lifts the quiet ones up to them.
constexpr double kTargetLufs = -16.0;
// True peak, so that no sample nor the wave between samples reaches past it.
constexpr double kPeakCeilingDbfs = -1.0;
// Rounding to 16 bits can lift a peak by half a step; aiming this much lower keeps the stored
// file itself under the ceiling.
constexpr double kCeilingMarginDb = 0.02;
// A struck note (xylophone, banjo) carries its peak in the mallet's or plectrum's first
// milliseconds, far above the tone that follows. Taking up to this much off that strike lets the
// note reach the shared level; a note that would need more lowers the level for all instead.
constexpr double kMaxLimitDb = 10.0;
// The gain ramps down over a few milliseconds ahead of a peak, so no waveform is clipped, and
// recovers within the strike itself, so the ringing tone after it is left as it was.
constexpr double kLimiterLookaheadSeconds = 0.003;
constexpr double kLimiterReleaseSeconds = 0.02;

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
  std::size_t instrument = 0;  // index into kInstruments, for notes
  double max_seconds = 0.0;    // interface sounds are cut to length; 0 leaves the natural release
  double fade_seconds = kFadeSeconds;
  std::vector<float> audio;    // as rendered and shaped, peaking at the ceiling
  ClipLevel level{};           // of `audio`
  std::vector<float> out;      // brought to the shared level: what is written
  double loudness_lufs = 0.0;  // of `out`
  double peak_dbfs = 0.0;      // true peak as it is finally written
  double limited_db = 0.0;     // how deep the limiter reached into its attack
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
  for (std::size_t i = 0; i < kInstruments.size(); ++i) {
    const Instrument& instrument = kInstruments[i];
    for (const Key& key : kKeys) {
      Clip clip;
      clip.instrument = i;
      clip.file = instruments / (std::string(instrument.prefix) + std::string(key.suffix) + ".wav");
      const int midi_key = key.midi_key + 12 * instrument.octave;
      clip.performance = {instrument.program, {{midi_key, 0.0}}, kHoldSeconds, kMaxReleaseSeconds};
      clips.push_back(std::move(clip));
    }
  }

  // Interface sounds play at the notes' loudness but must never peak above an instrument, so
  // they are sounds whose energy is spread evenly rather than packed into one strike: high
  // (where a small peak carries much loudness), sustained, and never many strikes at once.
  const fs::path effects = fs::path("Audio") / "Effects";
  Clip click;
  click.file = effects / "click.wav";
  // A high celesta tink: bright and short, so rapid taps on buttons stay distinct.
  click.performance = {8, {{96, 0.0}}, 0.1, 1.0};
  click.is_note = false;
  click.max_seconds = 0.14;
  click.fade_seconds = 0.03;
  clips.push_back(std::move(click));

  Clip chime;
  chime.file = effects / "switchmode.wav";
  // A quick rising C major arpeggio on glockenspiel, left to ring briefly: "something changed".
  chime.performance = {9, {{96, 0.0}, {100, 0.07}, {103, 0.14}}, 0.5, 2.0};
  chime.is_note = false;
  chime.max_seconds = 0.9;
  chime.fade_seconds = 0.2;
  clips.push_back(std::move(chime));

  Clip jingle;
  jingle.file = effects / "jingle.wav";
  // "Well done": a rising C major arpeggio on glockenspiel up to the octave, then the chord
  // rolled from the bottom, which sounds fuller than a block chord and does not stack the four
  // strikes into one peak.
  jingle.performance = {
      9,
      {{96, 0.0}, {100, 0.15}, {103, 0.3}, {108, 0.45}, {96, 0.75}, {100, 0.78}, {103, 0.81}, {108, 0.84}},
      1.6,
      2.0};
  jingle.is_note = false;
  jingle.max_seconds = 2.2;
  jingle.fade_seconds = 0.4;
  clips.push_back(std::move(jingle));
  return clips;
}

std::size_t frames(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kSampleRate)); }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double kCeilingDbfs = kPeakCeilingDbfs - kCeilingMarginDb;

// Shapes a freshly rendered clip and scales it to peak exactly at the ceiling, the loudest it may
// be without limiting; its loudness there bounds the level the whole set can share.
void prepare(Clip& clip) {
  // Limiting may yet bring the peak down by its full depth, and the tail is trimmed against the
  // final peak; so for now keep as much more of the tail as that could ask for.
  trim_tail(clip.audio, kTailFloorDb - kMaxLimitDb, frames(clip.fade_seconds));
  if (clip.max_seconds > 0.0) limit_length(clip.audio, frames(clip.max_seconds), frames(clip.fade_seconds));
  if (clip.audio.empty()) throw std::runtime_error("rendered silence for " + clip.file.string());
  apply_gain(clip.audio, kCeilingDbfs - true_peak_dbfs(clip.audio, kSampleRate));
  clip.level = {max_momentary_loudness(clip.audio, kSampleRate), kCeilingDbfs};
  if (!std::isfinite(clip.level.loudness_lufs)) {
    throw std::runtime_error("rendered silence for " + clip.file.string());
  }
}

// Limits the clip so that its true peak stays at or under `ceiling_dbfs`. The limiter holds the
// samples; the wave between them may still rise a little above, so the limit is lowered by
// whatever is left over until the true peak fits too. Returns the deepest gain reduction.
double hold_true_peak(std::vector<float>& clip, double ceiling_dbfs) {
  constexpr int kMaxPasses = 4;
  if (true_peak_dbfs(clip, kSampleRate) <= ceiling_dbfs) return 0.0;
  double limit_dbfs = ceiling_dbfs;
  std::vector<float> trial;
  double deepest = 0.0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    trial = clip;
    deepest =
        limit_peaks(trial, from_db(limit_dbfs), frames(kLimiterLookaheadSeconds), frames(kLimiterReleaseSeconds));
    const double over = true_peak_dbfs(trial, kSampleRate) - ceiling_dbfs;
    if (over <= 0.0) break;
    limit_dbfs -= over + 0.005;
  }
  clip = std::move(trial);
  return deepest;
}

// Brings a prepared clip to `wanted_lufs` with its true peak at most `ceiling_dbfs`: gain, and
// where the peak would pass the ceiling, the limiter on the attack, never deeper than
// kMaxLimitDb. Limiting takes a little loudness with it, so the gain is corrected against a fresh
// measurement. A clip that would need deeper limiting stays as loud as the limit allows.
void bring_to(Clip& clip, double wanted_lufs, double ceiling_dbfs) {
  constexpr double kToleranceLu = 0.02;
  constexpr int kMaxPasses = 6;
  const double most_gain_db = ceiling_dbfs + kMaxLimitDb - clip.level.peak_dbfs;
  std::vector<float> scaled;
  double gain_db = std::min(most_gain_db, wanted_lufs - clip.level.loudness_lufs);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    scaled = clip.audio;
    apply_gain(scaled, gain_db);
    clip.limited_db = hold_true_peak(scaled, ceiling_dbfs);
    clip.loudness_lufs = max_momentary_loudness(scaled, kSampleRate);
    const double error = wanted_lufs - clip.loudness_lufs;
    if (std::fabs(error) <= kToleranceLu || (gain_db >= most_gain_db && error > 0.0)) break;
    gain_db = std::min(most_gain_db, gain_db + error);
  }
  trim_tail(scaled, kTailFloorDb, frames(clip.fade_seconds));
  clip.out = std::move(scaled);
  clip.peak_dbfs = true_peak_dbfs(clip.out, kSampleRate);
}

// The ceiling for interface sounds: the loudest peak of the instrument whose notes peak lowest,
// so that no button sound stands out above what that instrument plays.
double quietest_instrument_peak(const std::vector<Clip>& clips) {
  std::vector<double> loudest(kInstruments.size(), -std::numeric_limits<double>::infinity());
  for (const Clip& clip : clips) {
    if (clip.is_note) loudest[clip.instrument] = std::max(loudest[clip.instrument], clip.peak_dbfs);
  }
  return *std::min_element(loudest.begin(), loudest.end());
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
  // Limiting at full depth would win back at most its depth in headroom, so this bounds the
  // level from above; a strike whose energy lies mostly in the peak gains less, and then the
  // quietest note reached sets the level for all.
  double target = common_target(note_levels, kTargetLufs, kCeilingDbfs + kMaxLimitDb);

  // Notes first: the interface sounds' ceiling is where the notes end up.
  const auto level_start = Clock::now();
  auto bring_notes_to = [&](double wanted) {
    for (Clip& clip : clips) {
      if (clip.is_note) queue.submit([&clip, wanted] { bring_to(clip, wanted, kCeilingDbfs); });
    }
    queue.wait();
    double reached = wanted;
    for (const Clip& clip : clips) {
      if (clip.is_note) reached = std::min(reached, clip.loudness_lufs);
    }
    return reached;
  };
  constexpr double kShortfallLu = 0.1;
  if (const double reached = bring_notes_to(target); reached < target - kShortfallLu) {
    target = reached;
    bring_notes_to(target);
  }
  const double effects_ceiling = quietest_instrument_peak(clips) - kCeilingMarginDb;
  for (Clip& clip : clips) {
    if (!clip.is_note) queue.submit([&clip, target, effects_ceiling] { bring_to(clip, target, effects_ceiling); });
  }
  queue.wait();
  const double level_seconds = seconds_since(level_start);

  // Written one after another: files created and renamed in one directory from many threads at
  // once contend in the file system and end up slower than a single writer.
  const auto write_start = Clock::now();
  std::size_t unchanged = 0;
  for (const Clip& clip : clips) {
    if (write_wav_atomically(options.out / clip.file, clip.out, kSampleRate) == WriteResult::kUnchanged) {
      ++unchanged;
    }
  }
  const double write_seconds = seconds_since(write_start);

  std::size_t limited = 0;
  double deepest = 0.0;
  for (const Clip& clip : clips) {
    limited += clip.limited_db > 0.0 ? 1 : 0;
    deepest = std::max(deepest, clip.limited_db);
  }
  std::printf("render-samples: %zu clips at %.1f LUFS largest momentary into %s (%zu unchanged)\n", clips.size(),
              target, options.out.c_str(), unchanged);
  std::printf("render-samples: %zu attacks limited, by up to %.1f dB; interface sounds peak under %.1f dBFS\n",
              limited, deepest, effects_ceiling);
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
