#include "scene/celebration.hpp"

#include <iterator>
#include <memory>
#include <string>

#include "platform/flourish.hpp"
#include "platform/host.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;

namespace {

// Enough to read as a shower, few enough that a frame of them costs nothing to draw.
constexpr int kPieces = 40;
// Stars in bright, friendly colours, big enough to see from a child's distance: the one white star of the art,
// tinted (a tile of its colour without the art).
constexpr Vec2 kShapes[] = {{54, 54}, {38, 38}, {46, 46}};
constexpr Color kColours[] = {{0.95f, 0.3f, 0.35f, 1}, {1.0f, 0.75f, 0.2f, 1}, {0.35f, 0.75f, 0.4f, 1},
                              {0.3f, 0.6f, 0.95f, 1},  {0.7f, 0.45f, 0.9f, 1}, {1.0f, 0.5f, 0.75f, 1}};

}  // namespace

UI::Celebration& BuildCelebration(Object& over) {
  Scene& scene = over.scene();
  Object& pool = scene.CreateObject("celebration", &over);
  auto& celebration = pool.AddComponent<UI::Celebration>();
  const SpriteRef art = scene.host().resources().LoadSprite("sprites/spConfetti");
  SpriteRef sprites[std::size(kColours)];
  for (size_t c = 0; c < std::size(kColours); ++c)
    sprites[c] = std::make_shared<Sprite>(Sprite{"spConfetti", art ? art->path : "", kColours[c]});
  for (int i = 0; i < kPieces; ++i) {
    Object& piece = scene.CreateObject("confetti" + std::to_string(i), &pool);
    const Vec2 size = kShapes[i % std::size(kShapes)];
    // Hung from a point of the pool (the burst moves it), its size in layout pixels around that point.
    piece.rect = {{0.5f, 0.8f}, {0.5f, 0.8f}, {-size.x / 2, -size.y / 2}, {size.x / 2, size.y / 2}};
    Image& image = piece.AddComponent<Image>();
    image.sprite = sprites[static_cast<size_t>(i) % std::size(sprites)];
    image.color = kColours[static_cast<size_t>(i) % std::size(kColours)];  // the white art takes the colour
    image.takesPointer = false;
    celebration.pieces.push_back(piece);
  }
  // Built last, so drawn in front of the confetti: the character the burst is for.
  Object& star = scene.CreateObject("celebrationStar", &pool);
  Image& face = star.AddComponent<Image>();
  face.sprite = scene.host().resources().LoadSprite("sprites/spCelebrationStar");
  face.preserveAspect = true;
  face.takesPointer = false;
  star.AddComponent<Flourish>();
  celebration.star = star;
  pool.SetShown(false);
  return celebration;
}

}  // namespace Quillmark::Tunelet
