// Loudness and peak of mono clips, and the one level they are all brought to.
#pragma once

#include <span>

namespace tunelet::samples {

// The momentary window is moved along the clip in steps this long: fine enough that the largest
// reading of a short, quickly decaying note is not missed between two steps.
inline constexpr double kMomentaryStepSeconds = 0.01;

// The largest EBU R128 momentary loudness (400 ms window) of a mono clip in LUFS, or -infinity
// for silence. This is what a child hears from one tap: a note's first moments, not an average
// over its long tail. The window starts before the clip and runs past its end over silence, as
// the player starts and ends a clip, so a clip shorter than the window is read as its whole
// energy spread over 400 ms. The clip is measured as a single channel, as the player plays it.
double max_momentary_loudness(std::span<const float> mono, int sample_rate);

// Largest magnitude of the signal the samples stand for, between samples too (the meter's 4x
// oversampled estimate, never below the largest sample), in dBFS; -infinity for silence.
double true_peak_dbfs(std::span<const float> mono, int sample_rate);

struct ClipLevel {
  double loudness_lufs;
  double peak_dbfs;
};

// The shared loudness for a set of clips: `preferred_lufs` when every clip can reach it without
// peaking above `peak_ceiling_dbfs`, otherwise as far below it as the peakiest clip requires.
// One level for all matters more than any particular level: a child switching instruments should
// not hear one jump out.
double common_target(std::span<const ClipLevel> clips, double preferred_lufs, double peak_ceiling_dbfs);

}  // namespace tunelet::samples
