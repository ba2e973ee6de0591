// How the screen looks wherever it is built: the palette of the panels and keys, and the sprites by their field
// names, so every part of the scene draws from one set of colours and finds its pictures the same way.
#pragma once

#include <string>

#include "platform/resources.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet::Look {

inline constexpr Platform::Color kKeyWhite{0.98f, 0.98f, 0.96f, 1};
inline constexpr Platform::Color kKeyDown{0.75f, 0.85f, 1.0f, 1};
inline constexpr Platform::Color kKeyHilite{1.0f, 0.85f, 0.3f, 1};
inline constexpr Platform::Color kButton{0.85f, 0.9f, 0.95f, 1};
inline constexpr Platform::Color kButtonSel{0.45f, 0.75f, 0.35f, 1};
inline constexpr Platform::Color kSwitchOff{0.7f, 0.7f, 0.72f, 1};
inline constexpr Platform::Color kPanelCard{0.97f, 0.95f, 1.0f, 1};
inline constexpr Platform::Color kInk{0.15f, 0.18f, 0.32f, 1};
inline constexpr Platform::Color kSoftInk{0.3f, 0.33f, 0.45f, 1};
inline constexpr Platform::Color kLabelInk{0.149f, 0.165f, 0.251f, 1};  // #262a40, on the cards' light strips

// A sprite by its field name: the picture under sprites/ when the assets have one, else a named colour swatch.
class SpriteMaker {
 public:
  explicit SpriteMaker(Platform::ResourceStore& store) : store_(store) {}
  Platform::SpriteRef operator()(const std::string& name, Platform::Color tint) const;
  Platform::ResourceStore& store() const { return store_; }

 private:
  Platform::ResourceStore& store_;
};

// A picture the assets may have; none: an invisible one, so a build without it just shows nothing there.
Platform::SpriteRef OptionalSprite(Platform::ResourceStore& store, const std::string& path);

}  // namespace Quillmark::Tunelet::Look
