/*
 * Turns names into sprites through the resource store, returning a picture-less sprite instead of
 * null when loading fails.
 */
#include "scene/look.hpp"

#include <memory>

namespace Quillmark::Tunelet::Look {

using namespace Platform;

SpriteRef SpriteMaker::operator()(const std::string& name, Color tint) const {
  if (SpriteRef s = store_.LoadSprite("sprites/" + name)) {
    // Renaming and tinting a copy leaves the store's own sprite unchanged.
    auto named = std::make_shared<Sprite>(*s);
    named->name = name;
    named->tint = tint;
    return named;
  }
  return std::make_shared<Sprite>(Sprite{name, "", tint});
}

SpriteRef OptionalSprite(ResourceStore& store, const std::string& path) {
  if (SpriteRef s = store.LoadSprite(path)) return s;
  // Without a slash, npos + 1 wraps to 0, so the whole path becomes the name.
  const auto slash = path.rfind('/');
  return std::make_shared<Sprite>(Sprite{path.substr(slash + 1), "", {1, 1, 1, 0}});
}

}  // namespace Quillmark::Tunelet::Look
