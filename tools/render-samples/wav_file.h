// Writing finished clips as 16-bit mono WAV files.
#pragma once

#include <filesystem>
#include <span>

namespace tunelet::samples {

enum class WriteResult { kWritten, kUnchanged };

// Writes the clip beside its destination and renames it into place, so an interrupted build
// never leaves a truncated clip that a later build would take as finished. A destination that
// already holds exactly these bytes is left alone, keeping its timestamp for whatever depends on it.
WriteResult write_wav_atomically(const std::filesystem::path& path, std::span<const float> mono, int sample_rate);

}  // namespace tunelet::samples
