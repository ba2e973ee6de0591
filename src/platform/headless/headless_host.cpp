#include "platform/headless/headless_host.hpp"

#include <utility>

namespace Quillmark::Platform {

HeadlessHost::HeadlessHost(std::filesystem::path assetsRoot, uint64_t seed, double frameSeconds)
    : host_(backend_.services(), std::move(assetsRoot), seed),
      frameSeconds_(frameSeconds),
      driver_(host_, backend_, DriverOptions{.fixedStep = frameSeconds}) {
  // Attached at once: tests build their scenes after, and a sink is there before any frame runs.
  backend_.Attach(host_);
}

}  // namespace Quillmark::Platform
