// Runs a parsed script against the one scene on a headless host: input commands queue device events that the
// next frame delivers, frame commands step the clock, expectations and dumps read the state the frames left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/script.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Cli {

// Draws `scene` at `width` x `height` window pixels into a PNG file; false with `error` set when it cannot. The
// program supplies it when it has the drawing library, so the headless run itself needs no window system.
using ScreenshotFn =
    std::function<bool(const Platform::Scene& scene, const std::filesystem::path& assets, int width, int height,
                       const Platform::AdsView& ads, const std::string& file, std::string* error)>;

struct RunOptions {
  std::filesystem::path assets;
  uint64_t seed = 1;
  double frameSeconds = 1.0 / 60;
  Platform::MixRecorder* audio = nullptr;  // takes the mix as it is made (not owned); none: the sound is not kept
  std::function<bool()> stop;              // asked between frames: once true, the run ends as when the app quits
  int width = 1280, height = 800;          // window pixels of screenshots and of the dump's rects
  bool ads = true;                         // false: no banner strip kept, no ad drawn (as the window's --no-ads)
  ScreenshotFn screenshot;                 // empty: `screenshot` says this build cannot draw
  std::filesystem::path settingsFile;      // empty: the settings live in memory for the run
  bool childLock = false;                  // the run is locked, whatever the setting says
};

// Exit statuses of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitExpectationFailed = 1;
inline constexpr int kExitBadInput = 2;

// The most frames FramesFor gives: a wait of kMaxWaitSeconds at a 0.1 ms step needs 36,000,000.
inline constexpr int64_t kMaxFramesFor = 100'000'000;

// Frames of `seconds` at a step of `frameSeconds`: the fewest whose frame time reaches it. nullopt when that is
// more than kMaxFramesFor, or either is NaN, infinite or negative, or the step is 0: never an overflowed count.
std::optional<int64_t> FramesFor(double seconds, double frameSeconds);

// One runner at a time in a process: some components keep class-level state (the ad manager's single
// instance), so a second scene built while the first is alive is not the scene a fresh process would build.
class Runner {
 public:
  // Builds the scene; no frame has run yet. `out` takes dumps without a file, `err` the messages.
  Runner(const RunOptions& options, std::ostream& out, std::ostream& err);
  ~Runner();

  // Runs the commands in order and then one more frame if events are still queued. Returns kExitOk, or at the
  // first failed expectation kExitExpectationFailed, or at an unknown object or unwritable dump
  // kExitBadInput, with one line on `err`. Stops early, with kExitOk, once the app has quit.
  int Run(const Script& script);
  // One command of a script read a line at a time: the status as Run would return it. `file` names the script in
  // messages.
  int RunCommand(const std::string& file, const Command& cmd);
  // The end of a script run by RunCommand: one more frame if events are still queued.
  void Finish();
  // Runs up to `frames` frames, fewer if the app quits.
  void RunFrames(int64_t frames);

  // The app has quit, or the run was told to stop: no more frames run.
  bool quit() const;
  // The window this run stands for: its parts, and what of the ads shows now.
  Platform::ScreenFrame Frame() const;
  Platform::AdsView Ads() const;
  Platform::HeadlessHost& headless() { return *headless_; }
  const SceneRefs& refs() const { return refs_; }

 private:
  void Step();
  int Execute(const std::string& file, const Command& cmd);
  int ExecuteInput(const std::string& file, const Command& cmd);
  int ExecuteExpectation(const std::string& file, const Command& cmd);
  int ExecuteOutput(const std::string& file, const Command& cmd);
  void Queue(Platform::InputEvent e);
  // The automation's dump of the state now, with this run's screen and stored settings.
  void Dump(std::ostream& out);

  std::unique_ptr<Platform::HeadlessHost> headless_;
  SceneRefs refs_;
  std::ostream& out_;
  std::ostream& err_;
  std::filesystem::path assets_;
  int width_, height_;
  bool ads_;
  ScreenshotFn screenshot_;
  std::function<bool()> stop_;
  bool queued_ = false;      // events wait for the next frame
  size_t callsChecked_ = 0;  // expect-call looks at the calls from here on: those after its last match
};

}  // namespace Quillmark::Tunelet::Cli
