#include "cli/windowed.hpp"

#include "app/child_lock.hpp"
#include "cli/runner.hpp"
#include "platform/sdl/window.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Cli {

int RunWindowed(const Platform::Sdl::WindowOptions& options, const std::filesystem::path& assets, uint64_t seed) {
  Platform::Sdl::Window window(options, assets);
  if (!window.ok()) return kExitBadInput;
  Platform::Host host(window.services(), assets, seed);
  const SceneRefs refs = BuildScene(host);
  if (ChildLock* lock = refs.childLock.get(); lock && options.childLock) lock->LockThisRun();
  window.Run(host);
  return kExitOk;
}

}  // namespace Quillmark::Tunelet::Cli
