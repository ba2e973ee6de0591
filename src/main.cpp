// The tunelet program: everything it does lives in the libraries, where the tests can reach it. Here the program
// picks what it was built with and sets what holds for the whole process.
#include <csignal>

#include "cli/app_main.hpp"
#include "platform/audio/clip.hpp"

#if TUNELET_WINDOW
#include "cli/windowed.hpp"
#include "platform/draw/screenshot.hpp"
#endif

int main(int argc, char** argv) {
  using namespace Quillmark;
  // A file-size limit (ulimit -f) must fail the one write that meets it, which says so in a line, not end the
  // whole run with SIGXFSZ before the WAV's header or the settings are complete.
  std::signal(SIGXFSZ, SIG_IGN);
  Platform::KeepFreedClipPagesInTheHeap();
  Tunelet::Cli::Programs programs;
#if TUNELET_WINDOW
  programs.window = &Tunelet::Cli::RunWindowed;
  programs.screenshot = &Platform::Draw::SaveScreenshot;
#endif
  return Tunelet::Cli::RunTunelet(argc, argv, programs);
}
