#include "cli/windowed.hpp"

#include <array>
#include <string_view>

#include "cli/runner.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/panel_notes.hpp"

namespace Quillmark::Tunelet::Cli {

namespace {

using KeyOp = void (UI::PanelNotes::*)();
struct PlayKey {
  std::string_view key;
  KeyOp down, up;
};
// The home row plays C..C2 left to right, as the keys lie on screen.
constexpr std::array<PlayKey, 8> kPlayKeys = {{
    {"a", &UI::PanelNotes::NoteC1Down, &UI::PanelNotes::NoteC1Up},
    {"s", &UI::PanelNotes::NoteDDown, &UI::PanelNotes::NoteDUp},
    {"d", &UI::PanelNotes::NoteEDown, &UI::PanelNotes::NoteEUp},
    {"f", &UI::PanelNotes::NoteFDown, &UI::PanelNotes::NoteFUp},
    {"g", &UI::PanelNotes::NoteGDown, &UI::PanelNotes::NoteGUp},
    {"h", &UI::PanelNotes::NoteADown, &UI::PanelNotes::NoteAUp},
    {"j", &UI::PanelNotes::NoteBDown, &UI::PanelNotes::NoteBUp},
    {"k", &UI::PanelNotes::NoteC2Down, &UI::PanelNotes::NoteC2Up},
}};

}  // namespace

int RunWindowed(const Platform::Sdl::WindowOptions& options, const std::filesystem::path& assets, uint64_t seed) {
  Platform::Sdl::Window window(options, assets);
  if (!window.ok()) return kExitBadInput;
  Platform::Host host(window.services(), assets, seed);
  const SceneRefs refs = BuildScene(host);
  window.Run(host, [&refs](std::string_view key, bool down) {
    for (const PlayKey& k : kPlayKeys) {
      if (k.key != key) continue;
      if (auto* keys = refs.panelNotes.get()) (keys->*(down ? k.down : k.up))();
      return true;
    }
    return false;
  });
  return kExitOk;
}

}  // namespace Quillmark::Tunelet::Cli
