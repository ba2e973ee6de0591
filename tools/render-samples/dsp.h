// Shaping of rendered clips: finding their peak, trimming the silent tail, gain, taming the attack.
#pragma once

#include <span>
#include <vector>

namespace tunelet::samples {

double peak_abs(std::span<const float> clip);

double to_db(double amplitude);
double from_db(double db);

// Cuts the clip shortly after the last sample that still reaches `floor_db` below its peak, and
// fades the final `fade_frames` to zero so the cut cannot click. Everything louder than the floor
// is kept untouched; only the already inaudible remainder is faded.
void trim_tail(std::vector<float>& clip, double floor_db, std::size_t fade_frames);

// Shortens a clip that rings on longer than an interface sound should, fading out into the cut.
void limit_length(std::vector<float>& clip, std::size_t max_frames, std::size_t fade_frames);

void apply_gain(std::span<float> clip, double gain_db);

// A look-ahead peak limiter for offline use: keeps every sample within `ceiling` (linear) by a
// smooth gain that ramps down over `lookahead_frames` before a peak, so no waveform is ever
// clipped, and recovers with a `release_frames` time constant. Only the peaks above the ceiling,
// in practice the strike at a note's head, are touched; a clip already under it is unchanged.
// Returns the deepest gain reduction in dB (0 when nothing was touched).
double limit_peaks(std::span<float> clip, double ceiling, std::size_t lookahead_frames, std::size_t release_frames);

}  // namespace tunelet::samples
