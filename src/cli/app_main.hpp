// The command line of the tunelet program: options, the headless run, the audio file it writes as it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/runner.hpp"
#include "platform/sdl/window_options.hpp"

namespace Quillmark::Tunelet::Cli {

// What the program was built with beside the headless host: the window, and drawing for `screenshot`. Either may
// be empty (a build without the window); the command line then says so in one line.
struct Programs {
  std::function<int(const Platform::Sdl::WindowOptions&, const std::filesystem::path& assets, uint64_t seed)>
      window;
  ScreenshotFn screenshot;
};

// The --help text.
std::string Usage();

// `args` without the program name; writes dumps and --help to `out`, messages to `err`; returns the exit
// status.
int RunTunelet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Programs& programs = {});
int RunTunelet(int argc, char** argv, const Programs& programs);

}  // namespace Quillmark::Tunelet::Cli
