// The snapshot `dump` writes: clock, mode bar, instrument, song state, every object, the voices, the stored
// settings, the ads' consent, the animators, the dialogs shown and every service call so far, as JSON. Its bytes
// depend only on the state, so equal runs give equal dumps.
#pragma once

#include <ostream>
#include <string>

#include "platform/headless/headless_host.hpp"
#include "platform/layout.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Cli {

// Object rects are in window pixels: the layout's rects through `layout` (the identity at 1280 x 800).
void WriteDump(std::ostream& out, Platform::HeadlessHost& headless, const SceneRefs& refs,
               const Platform::LayoutTransform& layout = {});

// "a/b/c": the object's names from its root down.
std::string ObjectPath(const Platform::Object& object);

}  // namespace Quillmark::Tunelet::Cli
