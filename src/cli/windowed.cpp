#include "cli/windowed.hpp"

#include <iostream>

#include "app/child_lock.hpp"
#include "cli/runner.hpp"
#include "platform/frame_driver.hpp"
#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Cli {

int RunWindowed(const Platform::Sdl::WindowOptions& options, const std::filesystem::path& assets, uint64_t seed) {
  if (!options.audioSink.empty() && !Platform::FindSink(options.audioSink)) {
    std::cerr << "tunelet: --audio-sink: no sink '" << options.audioSink << "' in this build ("
              << Platform::SinkNames() << ")\n";
    return kExitBadInput;
  }
  Platform::Sdl::Window window(options, assets);
  if (!window.ok()) return kExitBadInput;
  // A signal while the window opened ends the run before the scene is built.
  if (Platform::Sdl::Window::QuitRequested()) return kExitOk;
  Platform::Host host(window.services(), assets, seed);
  const SceneRefs refs = BuildScene(host);
  if (ChildLock* lock = refs.childLock.get(); lock && options.childLock) lock->LockThisRun();
  // Whatever is held when the run ends goes up in a last frame, before the scene goes.
  Platform::RunToEnd(host, window);
  return kExitOk;
}

}  // namespace Quillmark::Tunelet::Cli
