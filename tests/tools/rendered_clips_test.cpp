// Checks every clip the build rendered, the way the toy will use them: format the loader
// expects, in tune, one shared loudness at a tap, headroom, and a clean tail.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "clip_analysis.h"
#include "loudness.h"

namespace tunelet::sample_checks {
namespace {

const std::filesystem::path kAssets = TUNELET_ASSETS_DIR;
constexpr int kRate = 48000;
constexpr double kCeilingDbfs = -1.0;
constexpr double kLsb = 1.0 / 32768.0;

enum class PitchFrom { kFundamental, kDominantPartial };

struct InstrumentCase {
  const char* prefix;
  PitchFrom pitch_from;
  int octave;  // from the keyboard's C4 to C5: each instrument in its own register
};

// The steel drum's fundamental sits a little flat of its partials in the soundfont; the ear
// follows the partials, so that is where it is checked. The registers keep instruments a child
// could mix up apart: the cello and the trombone sound an octave below the violin and the flute,
// the recorder and the xylophone an octave above, where the real ones play.
const InstrumentCase kInstrumentCases[] = {
    {"piano", PitchFrom::kFundamental, 0},    {"flute", PitchFrom::kFundamental, 0},
    {"eguitar", PitchFrom::kFundamental, 0},  {"sax", PitchFrom::kFundamental, 0},
    {"organ", PitchFrom::kFundamental, 0},    {"guitar", PitchFrom::kFundamental, 0},
    {"clarinet", PitchFrom::kFundamental, 0}, {"trombone", PitchFrom::kFundamental, -1},
    {"bells", PitchFrom::kFundamental, 0},    {"violin", PitchFrom::kFundamental, 0},
    {"harp", PitchFrom::kFundamental, 0},     {"cello", PitchFrom::kFundamental, -1},
    {"banjo", PitchFrom::kFundamental, 0},    {"recorder", PitchFrom::kFundamental, 1},
    {"xylo", PitchFrom::kFundamental, 1},     {"drum", PitchFrom::kDominantPartial, 0},
};

struct KeyCase {
  const char* suffix;
  int midi_key;
};

const KeyCase kKeyCases[] = {{"c", 60}, {"d", 62}, {"e", 64}, {"f", 65},
                             {"g", 67}, {"a", 69}, {"b", 71}, {"c2", 72}};

struct NoteCase {
  InstrumentCase instrument;
  KeyCase key;

  std::string name() const { return std::string(instrument.prefix) + key.suffix; }
  int sounding_key() const { return key.midi_key + 12 * instrument.octave; }
  std::filesystem::path path() const { return kAssets / "Audio" / "Instruments" / (name() + ".wav"); }
};

std::vector<NoteCase> all_notes() {
  std::vector<NoteCase> notes;
  for (const InstrumentCase& instrument : kInstrumentCases) {
    for (const KeyCase& key : kKeyCases) notes.push_back({instrument, key});
  }
  return notes;
}

double seconds(std::size_t frames) { return static_cast<double>(frames) / kRate; }
std::size_t frames(double s) { return static_cast<std::size_t>(std::lround(s * kRate)); }

double loudness_of(const ClipFile& clip) { return samples::max_momentary_loudness(clip.samples, clip.sample_rate); }
double true_peak_of(const ClipFile& clip) { return samples::true_peak_dbfs(clip.samples, clip.sample_rate); }

struct MeasuredNote {
  std::string name;
  double lufs;
};

// Loudness of every note clip, and the level they share: the median, so that one stray clip
// shows up as its own failure rather than shifting everyone's reference. Also the loudest peak of
// the instrument whose notes peak lowest: no interface sound may stand out above it.
struct NoteLevels {
  std::vector<MeasuredNote> notes;
  std::vector<std::string> unreadable;
  double common_lufs = 0.0;
  double quietest_instrument_peak_dbfs = 0.0;
};

NoteLevels measure_all_notes() {
  NoteLevels levels;
  levels.quietest_instrument_peak_dbfs = std::numeric_limits<double>::infinity();
  for (const InstrumentCase& instrument : kInstrumentCases) {
    double loudest_peak = -std::numeric_limits<double>::infinity();
    for (const KeyCase& key : kKeyCases) {
      const NoteCase note{instrument, key};
      try {
        const ClipFile clip = read_clip(note.path());
        levels.notes.push_back({note.name(), loudness_of(clip)});
        loudest_peak = std::max(loudest_peak, true_peak_of(clip));
      } catch (const std::exception& e) {
        levels.unreadable.push_back(e.what());
      }
    }
    levels.quietest_instrument_peak_dbfs = std::min(levels.quietest_instrument_peak_dbfs, loudest_peak);
  }
  std::vector<double> sorted;
  for (const MeasuredNote& n : levels.notes) sorted.push_back(n.lufs);
  std::sort(sorted.begin(), sorted.end());
  if (!sorted.empty()) levels.common_lufs = sorted[sorted.size() / 2];
  return levels;
}

// Reading 128 clips is worth doing once for all the checks that compare against them.
const NoteLevels& all_note_levels() {
  static const NoteLevels levels = measure_all_notes();
  return levels;
}

class RenderedNote : public ::testing::TestWithParam<NoteCase> {
 protected:
  void SetUp() override { ASSERT_NO_THROW(clip_ = read_clip(GetParam().path())); }
  const ClipFile& clip() const { return clip_; }

 private:
  ClipFile clip_;
};

TEST_P(RenderedNote, IsMono48kHzPcm16Wav) {
  EXPECT_EQ(clip().channels, 1);
  EXPECT_EQ(clip().sample_rate, kRate);
  EXPECT_EQ(clip().format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

TEST_P(RenderedNote, IsInTune) {
  const NoteCase& note = GetParam();
  const std::vector<float>& s = clip().samples;
  // Skip the attack, whose pitch settles, and stop before the key is released.
  const std::size_t begin = onset_index(s, -40.0) + frames(0.1);
  const std::size_t end = std::min(s.size(), begin + frames(1.3));
  ASSERT_GE(end, begin + frames(0.25)) << "too little sound to read a pitch from";
  const Spectrum spectrum(std::span<const float>(s).subspan(begin, end - begin), clip().sample_rate);

  const double expected = equal_tempered_hz(note.sounding_key());
  const std::optional<PitchReading> reading = note.instrument.pitch_from == PitchFrom::kFundamental
                                                  ? read_fundamental(spectrum, expected, 50.0)
                                                  : read_dominant_partial(spectrum, expected, 50.0, 8);
  ASSERT_TRUE(reading) << "no partial within 50 cents of where key " << note.sounding_key() << " should be";
  RecordProperty("hz", std::to_string(expected * std::pow(2.0, reading->cents / 1200.0)));
  RecordProperty("cents", std::to_string(reading->cents));
  RecordProperty("partial", reading->partial);
  EXPECT_LE(std::fabs(reading->cents), 10.0) << "read from partial " << reading->partial;
  // The reading must come from the note itself, not from a faint partial of something else: a
  // fundamental must be clearly present, a dominant partial must actually dominate...
  const double weakest_db = note.instrument.pitch_from == PitchFrom::kFundamental ? -30.0 : -6.0;
  EXPECT_GE(reading->level_db, weakest_db) << "read from a partial too weak to be the note's own";
  // ...and no fundamental may sound an octave below it, as it would if the clip were an octave low.
  EXPECT_LE(reading->octave_below_db, reading->level_db - 20.0) << "a note sounds an octave below";
}

// A key press must sound at once; silence at the head of a clip is latency the child feels.
TEST_P(RenderedNote, SoundsFromTheStart) { EXPECT_LE(seconds(onset_index(clip().samples, -40.0)), 0.02); }

// Between samples too: the wave a converter rebuilds from a strike can rise above its samples.
TEST_P(RenderedNote, PeaksAtOrBelowCeiling) {
  EXPECT_LE(to_db(peak_abs(clip().samples)), kCeilingDbfs);
  EXPECT_LE(true_peak_of(clip()), kCeilingDbfs);
}

TEST_P(RenderedNote, TailIsTrimmedAndFaded) {
  const std::vector<float>& s = clip().samples;
  ASSERT_GT(s.size(), frames(0.1));
  const double floor = peak_abs(s) * std::pow(10.0, -60.0 / 20.0);
  EXPECT_LE(std::fabs(s.back()), kLsb) << "does not fade to silence";
  const std::span<const float> last_10ms = std::span<const float>(s).last(frames(0.01));
  EXPECT_LE(peak_abs(last_10ms), floor) << "still audible in its last 10 ms";
  std::size_t last_audible = s.size();
  while (last_audible > 0 && std::fabs(s[last_audible - 1]) < floor) --last_audible;
  EXPECT_LE(seconds(s.size() - last_audible), 0.05) << "carries on long after dying away";
}

INSTANTIATE_TEST_SUITE_P(AllInstruments, RenderedNote, ::testing::ValuesIn(all_notes()),
                         [](const ::testing::TestParamInfo<NoteCase>& info) { return info.param.name(); });

// One loudness at a tap for the whole set is a property of the set, so it is checked in one place.
// Matched over their whole length instead, a harp note struck 12 dB louder than a cello note.
TEST(RenderedNotes, ShareOneLoudnessAtAPlayableLevel) {
  const NoteLevels& levels = all_note_levels();
  EXPECT_TRUE(levels.unreadable.empty()) << levels.unreadable.front();
  ASSERT_FALSE(levels.notes.empty());
  for (const MeasuredNote& note : levels.notes) {
    EXPECT_NEAR(note.lufs, levels.common_lufs, 1.5) << note.name;
  }
  EXPECT_LE(levels.common_lufs, -14.0);
  // Before notes were matched at a tap, the loudest (harp, guitar, piano) read -16 LUFS by this
  // measure; the shared level must not have brought them down to reach it.
  EXPECT_GE(levels.common_lufs, -16.5);
}

struct EffectCase {
  const char* name;
  double min_seconds;
  double max_seconds;
};

const EffectCase kEffectCases[] = {
    {"click", 0.08, 0.15},
    {"switchmode", 0.6, 1.0},
    {"jingle", 1.5, 2.5},
};

class RenderedEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(RenderedEffect, IsAShortCleanSoundAtTheSharedLevel) {
  const EffectCase& effect = GetParam();
  const ClipFile clip = read_clip(kAssets / "Audio" / "Effects" / (std::string(effect.name) + ".wav"));
  EXPECT_EQ(clip.channels, 1);
  EXPECT_EQ(clip.sample_rate, kRate);
  EXPECT_EQ(clip.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_FALSE(clip.samples.empty());
  EXPECT_GE(seconds(clip.samples.size()), effect.min_seconds);
  EXPECT_LE(seconds(clip.samples.size()), effect.max_seconds);
  EXPECT_LE(to_db(peak_abs(clip.samples)), kCeilingDbfs);
  EXPECT_LE(std::fabs(clip.samples.back()), kLsb) << "does not fade to silence";
  // As loud at a tap as the notes, yet never peaking above what the quietest instrument plays.
  const NoteLevels& notes = all_note_levels();
  EXPECT_NEAR(loudness_of(clip), notes.common_lufs, 1.0);
  EXPECT_LE(true_peak_of(clip), notes.quietest_instrument_peak_dbfs);
}

INSTANTIATE_TEST_SUITE_P(InterfaceSounds, RenderedEffect, ::testing::ValuesIn(kEffectCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tunelet::sample_checks
