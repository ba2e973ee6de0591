// The snapshot `dump` writes: clock, mode bar, instrument, song state, every object, the voices, the stored
// settings, the ads' consent, the animators, the dialogs shown and every service call so far, as JSON. Its bytes
// depend only on the state, so equal runs give equal dumps.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/host.hpp"
#include "platform/layout.hpp"
#include "platform/services.hpp"
#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Automation {

// What a dump reads beside the scene, whichever backend the run is on: the headless runner's and the web page's
// hook each fill it in from their own services.
struct DumpSources {
  Platform::Host& host;
  const Platform::CallLog& calls;
  std::map<std::string, int> settings;  // as the store keeps them
  std::optional<bool> consent;
};

// Object rects are in window pixels: the layout's rects through the frame's layout. The screen's parts (the
// surface, the banner's strip, the full-screen ad) as `frame` and `ads` say, as the window would show them.
void WriteDump(std::ostream& out, const DumpSources& sources, const SceneRefs& refs,
               const Platform::ScreenFrame& frame, const Platform::AdsView& ads);

// "a/b/c": the object's names from its root down.
std::string ObjectPath(const Platform::Object& object);

}  // namespace Quillmark::Tunelet::Automation
