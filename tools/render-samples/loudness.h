// Loudness of mono clips and the one level they are all brought to.
#pragma once

#include <span>

namespace tunelet::samples {

// EBU R128 integrated loudness of a mono clip in LUFS, or -infinity for silence. The clip is
// measured as a single channel, as the player will play it.
double clip_loudness(std::span<const float> mono, int sample_rate);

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
