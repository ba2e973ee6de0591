#include "cli/windowed.hpp"

#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Cli {

int RunWindowed(const WindowRequest& request) {
  Platform::Sdl::WindowOptions options;
  options.width = request.width;
  options.height = request.height;
  options.fullscreen = request.fullscreen;
  options.audioBufferFrames = request.audioBuffer;
  options.ads = request.ads;
  options.snapshotFile = request.snapshotFile;
  Platform::Sdl::Window window(options, request.assets);
  if (!window.ok()) return kExitBadInput;
  Platform::Host host(window.services(), request.assets, request.seed);
  BuildScene(host);
  window.Run(host);
  return kExitOk;
}

}  // namespace Quillmark::Tunelet::Cli
