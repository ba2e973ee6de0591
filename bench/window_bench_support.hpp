// What the window bench's parent and its app children share: the child runner, the window's size, the goals, and
// the events a case pushes into the window as SDL would report them.
#pragma once

#include <SDL.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "platform/audio/sound_device.hpp"

namespace tunelet_window_bench {

using namespace Quillmark;
using Clock = std::chrono::steady_clock;
using Platform::AudioRest;
using namespace std::chrono_literals;
using tunelet_bench::CpuSeconds;
using tunelet_bench::Field;
using tunelet_bench::Percentile;
using tunelet_bench::ResidentKb;
using tunelet_bench::RunChildren;
using Output = tunelet_bench::ChildOutput;

inline Output RunChild(const std::vector<std::string>& args) { return RunChildren({args}).front(); }

// The window's size; the start, draw and memory cases take theirs on the command line.
inline int gWidth = 1280, gHeight = 800;
inline constexpr double kGoalIdlePercent = 0.2, kGoalDriftPercent = 1;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// A mouse button or a move at (x, y) in window pixels; any other type with no fields of its own.
void Push(Uint32 type, int x = 0, int y = 0);
// Escape down or up, or the window's close button, as SDL would report them.
void PushKey(Uint32 type);
void PushClose();

// A way of resting the device by its name on the children's command line.
AudioRest RestNamed(const std::string& name);

// An app child: runs the case `args` names and prints its result lines on stdout.
int App(const std::vector<std::string>& args);

}  // namespace tunelet_window_bench
