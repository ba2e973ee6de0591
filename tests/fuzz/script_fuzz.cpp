// Any bytes as an automation script, read a line at a time as from a pipe and each good line run at once on a
// fresh headless scene, as the command line does. Frames are budgeted over the whole input (a `frames` or `wait`
// beyond what is left is cut to it), so one input runs in milliseconds however long it asks the scene to play;
// a `dump FILE` writes into a scratch folder, so no input names a file of its own.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "cli/runner.hpp"
#include "cli/script.hpp"

namespace {

using namespace Quillmark::Tunelet::Cli;

// Ten seconds of play at 60 frames a second, over all of one input's commands.
constexpr int64_t kFrameBudget = 600;

void RemoveScratchDir();

// This process's scratch folder, made at the first dump and removed when the process ends.
const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tunelet-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  // Registered once the path is made, so it runs before the path is destroyed.
  [[maybe_unused]] static const bool removed = std::atexit(RemoveScratchDir) == 0;
  return dir;
}

void RemoveScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchDir(), ec);
}

std::string ScratchDump() { return (ScratchDir() / "dump.json").string(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  RunOptions options;
  options.assets = TUNELET_FUZZ_ASSETS;
  Runner runner(options, out, err);
  ScriptReader reader(in, "fuzz.txt");
  int64_t left = kFrameBudget;
  while (!runner.quit()) {
    std::optional<Command> cmd = reader.Next();
    if (!cmd) {
      if (reader.error().empty()) runner.Finish();
      break;
    }
    switch (cmd->kind) {
      case CommandKind::Frames: cmd->number = std::min(cmd->number, left); break;
      case CommandKind::Wait:
        if (const auto frames = FramesFor(cmd->seconds, runner.headless().frameSeconds()); frames && *frames > left)
          cmd->seconds = static_cast<double>(left) * runner.headless().frameSeconds();
        break;
      case CommandKind::Dump:
        if (!cmd->args.empty()) cmd->args[0] = ScratchDump();
        break;
      default: break;
    }
    const int64_t before = runner.headless().host().clock().frame;
    // A failed expectation or an unknown object stops the command line's run; carrying on here reaches the
    // states of the same script without that line.
    runner.RunCommand(reader.file(), *cmd);
    left -= runner.headless().host().clock().frame - before;
    if (left <= 0) break;
  }
  return 0;
}
