// The command line of the tunelet program: options, the headless run, the audio file at the end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Quillmark::Tunelet::Cli {

// The --help text.
std::string Usage();

// `args` without the program name; writes dumps and --help to `out`, messages to `err`; returns the exit
// status.
int RunTunelet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunTunelet(int argc, char** argv);

}  // namespace Quillmark::Tunelet::Cli
