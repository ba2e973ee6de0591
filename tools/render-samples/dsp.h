// Shaping of rendered clips: finding their peak, trimming the silent tail, gain.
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

}  // namespace tunelet::samples
