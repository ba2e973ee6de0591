// How the window is to be opened: plain values, so the command line can fill them in without the window system.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "platform/audio/sink_table.hpp"
#include "platform/audio/sound_device.hpp"

namespace Quillmark::Platform::Sdl {

// The smallest screen the scene is laid out for: the window is kept at least this big, the page's canvas starts
// at least this big, and the command line takes no smaller --size.
inline constexpr int kMinWindowWidth = 320, kMinWindowHeight = 200;

// The size a window opens at when no size was asked for: `width` x `height`, shrunk at its own shape to at most
// 90 % of the display's usable area (what the panels and docks leave), so it never spills off a small screen;
// never under the smallest the scene is laid out for. An unknown area (0) leaves the size as it is.
struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};
inline WindowSize FitToDisplay(int width, int height, int usableWidth, int usableHeight) {
  constexpr double kMostOfTheScreen = 0.9;
  if (usableWidth <= 0 || usableHeight <= 0 || width <= 0 || height <= 0) return {width, height};
  const double scale =
      std::min({1.0, kMostOfTheScreen * usableWidth / width, kMostOfTheScreen * usableHeight / height});
  return {std::max(kMinWindowWidth, static_cast<int>(width * scale)),
          std::max(kMinWindowHeight, static_cast<int>(height * scale))};
}

// How the window's pixels are drawn.
enum class Renderer {
  Software,     // SDL's own renderer into the window's framebuffer: no GL driver loaded at all
  Accelerated,  // SDL's GPU renderer, software when it cannot be had
};

struct WindowOptions {
  int width = 1280, height = 800;
  // No size was asked for: the window opens at width x height or, on a smaller display, FitToDisplay's size.
  bool fitToDisplay = false;
  bool fullscreen = false;
  int audioBufferFrames = 256;
  // Where the sound goes: a name from the sink table (sink_table.hpp); empty: the first device that opens.
  std::string audioSink;
  // How the sound device rests; Auto is the device's best way (the sound server's: quiet, SDL's: closed).
  AudioRest audioRest = AudioRest::Auto;
  bool ads = true;
  // Software by measurement (the window bench): against the GPU renderer it opens sooner and holds tens of
  // megabytes less, and a key press's frame takes about 8 ms at 1280x800 and 34 ms at 3840x2160.
  Renderer renderer = Renderer::Software;
  std::string snapshotFile;  // F12 writes what the window shows there as PNG; empty: F12 does nothing
  std::string settingsFile;  // empty: the user's own (SettingsFile::DefaultPath)
  bool childLock = false;    // the run is locked, whatever the setting says
  // For measurements: threads rasterising the pictures a frame lacks (1: the main thread alone; 0: the default).
  unsigned rasterWorkers = 0;
  // For measurements: called once, right after the first frame showing the scene is presented.
  std::function<void()> onFirstScenePresented;
  // For measurements: called after every frame drawn and presented, with the seconds it took, on the main thread.
  std::function<void(double)> onDrawn;
  // For measurements: false draws every frame whole, as a peer for drawing only what changed.
  bool drawInParts = true;
  // For measurements: sees every block the sound device renders, on its thread (must not block).
  RenderObserver renderObserver;
};

}  // namespace Quillmark::Platform::Sdl
