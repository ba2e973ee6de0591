#include "scene/child_lock_builder.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "app/app_controller.hpp"
#include "platform/host.hpp"
#include "platform/ui.hpp"
#include "scene/builders.hpp"
#include "scene/look.hpp"
#include "ui/child_lock_switch.hpp"

namespace Quillmark::Tunelet {

using namespace Platform;
using namespace Look;

namespace {

// Over the grown-ups' panels (sort order 10), under the dialogs (Canvas::kMaxSortOrder), so a grown-up sees the
// badge wherever they are and a dialog still covers it.
constexpr int kLockSortOrder = 20;

// The badge: a 64 px lock (10 mm on a 10-inch 1280x800 tablet is about 60 layout pixels) in a 100 px ring of
// dots, a small margin from the corner.
constexpr float kBadgeSide = 100, kBadgeMargin = 6, kIconSide = 64, kDotSide = 14;
constexpr float kRingRadius = (kBadgeSide - kDotSide) / 2;

// The hold in the switch's words, which count whole seconds (and say "seconds").
constexpr int kHoldWholeSeconds = static_cast<int>(ChildLock::kHoldSeconds);
static_assert(kHoldWholeSeconds == ChildLock::kHoldSeconds && kHoldWholeSeconds > 1);

// What the lock draws never takes a pointer: the badge sits on the mode bar and must not swallow a tap.
Image& Picture(Object& o, SpriteRef sprite) {
  Image& image = o.AddComponent<Image>();
  image.sprite = std::move(sprite);
  image.takesPointer = false;
  return image;
}

Text& Words(Scene& scene, const std::string& name, Object* parent, const std::string& text, float size,
            Placement where, Color color) {
  Object& o = scene.CreateObject(name, parent);
  o.rect = where;
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  return t;
}

}  // namespace

ChildLockSwitch& BuildChildLockSwitch(Scene& scene, Object* parent, Placement place, float height) {
  Object& toggle = Builders::SwitchRow(
      scene, "childLock", parent, place, height, "Child lock",
      "On: leave by holding Esc (or Back) for " + std::to_string(kHoldWholeSeconds) + " seconds.");
  auto& flip = toggle.AddComponent<ChildLockSwitch>();
  toggle.AddComponent<Button>().onClick.push_back([target = Ref<ChildLockSwitch>(flip)] {
    if (ChildLockSwitch* s = target.get()) s->Flip();
  });
  return flip;
}

Ref<ChildLock> BuildChildLock(Scene& scene, AppController& app, ChildLockSwitch& lockSwitch) {
  const SpriteMaker sprite(scene.host().resources());
  Object& root = scene.CreateObject("childLock");
  root.AddComponent<Canvas>().SetSortOrder(kLockSortOrder);
  auto& lock = root.AddComponent<ChildLock>();
  const Ref<ChildLock> self = lock;
  // The back key's down and up, as the input phase delivers them; a modal layer keeps them from here.
  auto& keys = root.AddComponent<KeyBindings>();
  for (const char* key : {"escape", "back"})
    keys.Bind(
        key,
        [self] {
          if (ChildLock* l = self.get()) l->BackDown();
        },
        [self] {
          if (ChildLock* l = self.get()) l->BackUp();
        });

  Object& badge = scene.CreateObject("childLockBadge", &root);
  badge.rect = {
      {1, 0}, {1, 0}, {-kBadgeMargin - kBadgeSide, kBadgeMargin}, {-kBadgeMargin, kBadgeMargin + kBadgeSide}};
  Object& icon = scene.CreateObject("childLockIcon", &badge);
  icon.rect = {{0.5f, 0.5f}, {0.5f, 0.5f}, {-kIconSide / 2, -kIconSide / 2}, {kIconSide / 2, kIconSide / 2}};
  Picture(icon, sprite("spChildLock", {0.98f, 0.8f, 0.3f, 1}));
  Object& ring = scene.CreateObject("childLockRing", &badge);
  lock.spDot = sprite("spChildLockDot", {1.0f, 0.55f, 0.2f, 1});
  lock.spDotEmpty = sprite("spChildLockDotEmpty", {1, 1, 1, 0.5f});
  for (int i = 0; i < ChildLock::kRingDots; ++i) {
    // Clockwise from the top, like a clock's hand.
    const double angle = 2 * std::numbers::pi * i / ChildLock::kRingDots;
    const float cx = kBadgeSide / 2 + kRingRadius * static_cast<float>(std::sin(angle));
    const float cy = kBadgeSide / 2 - kRingRadius * static_cast<float>(std::cos(angle));
    Object& dot = scene.CreateObject("dot" + std::to_string(i), &ring);
    // On whole pixels: crisp, and placed the same on every build.
    dot.rect = Placement::Box(std::round(cx - kDotSide / 2), std::round(cy - kDotSide / 2), kDotSide, kDotSide);
    Picture(dot, lock.spDotEmpty);
  }
  // The way out in words, left of the badge, over the status line for as long as it shows.
  Object& hint = scene.CreateObject("childLockHint", &badge);
  hint.rect = {{0, 0}, {0, 0}, {-350, 24}, {-8, 76}};
  Picture(hint, sprite("spChildLockHint", {1, 1, 1, 0.95f}));
  Words(scene, "hintText", &hint, ChildLock::kHint, 30, {}, kInk);
  hint.SetShown(false);

  lock.badge = badge;
  lock.ring = ring;
  lock.hint = hint;
  lock.spSwitchOn = sprite("spChildLockOn", kButtonSel);
  lock.spSwitchOff = sprite("spChildLockOff", kSwitchOff);
  // The grown-ups' switch flips this lock, and the lock shows itself on the switch.
  lockSwitch.lock = lock;
  lock.switchImage = lockSwitch.GetObject().GetComponent<Image>();
  app.childLock = lock;
  return lock;
}

}  // namespace Quillmark::Tunelet
