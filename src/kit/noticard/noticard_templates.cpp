#include "kit/noticard/noticard_templates.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "kit/noticard/noticard.hpp"
#include "kit/noticard/noticard_view.hpp"
#include "platform/animator.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Kit::Noticard {

using Platform::Color;
using Platform::Object;
using Platform::Placement;
using Platform::SpriteRef;

namespace {

// About 0.2 s at speed 1: the view plays the fade in at double speed and the fade out at triple.
constexpr double kFadeClipSeconds = 0.2;

struct Sprites {
  Platform::ResourceStore& store;
  // The picture under sprites/kit/, or a plain tile of `tint` where it is missing.
  SpriteRef operator()(const std::string& name, Color tint) const {
    if (SpriteRef s = store.LoadSprite("sprites/kit/" + name)) {
      auto named = std::make_shared<Platform::Sprite>(*s);
      named->tint = tint;
      return named;
    }
    return std::make_shared<Platform::Sprite>(Platform::Sprite{name, "", tint});
  }
};

Object& Child(Object& parent, const std::string& name, const Placement& at) {
  Object& o = parent.scene().CreateObject(name, &parent);
  o.rect = at;
  return o;
}

Platform::Image& Picture(Object& parent, const std::string& name, const Placement& at, const SpriteRef& sprite) {
  Platform::Image& image = Child(parent, name, at).AddComponent<Platform::Image>();
  image.sprite = sprite;
  return image;
}

Platform::Text& Label(Object& parent, const std::string& name, const Placement& at, float size, Color color) {
  Platform::Text& text = Child(parent, name, at).AddComponent<Platform::Text>();
  text.fontSize = size;
  text.color = color;
  return text;
}

// Text colour and size of a style's button labels.
struct ButtonLook {
  SpriteRef sprite;
  float fontSize;
  Color color;
};

Object& MakeButton(Object& parent, const std::string& name, const Placement& at, const ButtonLook& look,
                   NoticardView& view, void (NoticardView::*click)()) {
  Object& button = Picture(parent, name, at, look.sprite).GetObject();
  button.AddComponent<Platform::Button>().onClick.push_back([v = Platform::Ref<NoticardView>(view), click] {
    if (NoticardView* target = v.get()) (target->*click)();
  });
  Label(button, "Text", Placement{}, look.fontSize, look.color);
  return button;
}

// A w x h box centred on its parent: the card and its shadow sit in the middle of the play surface, whatever its
// shape (CardFit shrinks them where they would not fit).
Placement Centred(float w, float h) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {-w / 2, -h / 2}, {w / 2, h / 2}}; }

// What every style shares: the view, its canvas, its fade, a backdrop that dims and covers the whole window, and
// the fit of a card whose outline (shadow included) is `outline` at its own size.
template <class View>
View& BeginDialog(Object& dialog, const SpriteRef& dim, float dimOpacity, Platform::Vec2 outline) {
  View& view = dialog.AddComponent<View>();
  view.canvas = &dialog.AddComponent<Platform::Canvas>();
  auto& animator = dialog.AddComponent<Platform::Animator>();
  animator.AddState({"FadeIn", {Placement{}, 1}, kFadeClipSeconds});
  animator.AddState({"FadeOut", {Placement{}, 0}, kFadeClipSeconds});
  animator.Rest("FadeOut");  // unseen until FadeIn, so it fades in rather than popping up
  view.animator = &animator;
  Platform::Image& backdrop = Picture(dialog, "backdrop", Placement{}, dim);
  backdrop.color = {1, 1, 1, dimOpacity};
  view.eventSystem = &Child(dialog, "EventSystem", Placement{});
  auto& fit = dialog.AddComponent<CardFit>();
  fit.backdrop = &backdrop.GetObject();
  fit.outline = outline;
  return view;
}

void BindButtons(NoticardView& view, Object& b1, Object& b2, Object& b3) {
  view.button1 = &b1;
  view.button2 = &b2;
  view.button3 = &b3;
}

// Each card is drawn at its own size where the surface has room for it (every surface's short side is 800 layout
// pixels): there its buttons are at least 76 px tall (over 9 mm on a 10-inch tablet) and every text is 28 px or
// larger. Inside the card everything is placed from its top-left corner.

void BuildAndroid(Object& dialog, const Sprites& sprite) {
  constexpr float w = 800, h = 400, shadow = 24;
  auto& view = BeginDialog<Core::NoticardAndroid>(dialog, sprite("noticardDim", {0, 0, 0, 0.5f}), 0.8f,
                                                  {w + 2 * shadow, h + 2 * shadow});
  Picture(dialog, "shadow", Centred(w + 2 * shadow, h + 2 * shadow),
          sprite("noticardAndroidShadow", {0, 0, 0, 0.2f}));
  Object& card = Picture(dialog, "card", Centred(w, h), sprite("noticardAndroidCard", {1, 1, 1, 1})).GetObject();
  view.textTitle = &Label(card, "title", Placement::Box(40, 36, w - 80, 56), 36, {0.13f, 0.13f, 0.13f, 1});
  view.textMessage = &Label(card, "message", Placement::Box(40, 108, w - 80, 150), 30, {0.38f, 0.38f, 0.38f, 1});
  // Text buttons at the bottom right; button1 is the rightmost, so the given buttons read left to right.
  const ButtonLook look{sprite("noticardAndroidButton", {0, 0.54f, 0.48f, 0.1f}), 30, {0, 0.54f, 0.48f, 1}};
  constexpr float bw = 220, bh = 80, gap = 12, by = h - 24 - bh, bx = w - 24 - bw;
  Object& b1 = MakeButton(card, "button1", Placement::Box(bx, by, bw, bh), look, view, &NoticardView::Button1Click);
  Object& b2 = MakeButton(card, "button2", Placement::Box(bx - (bw + gap), by, bw, bh), look, view,
                          &NoticardView::Button2Click);
  Object& b3 = MakeButton(card, "button3", Placement::Box(bx - 2 * (bw + gap), by, bw, bh), look, view,
                          &NoticardView::Button3Click);
  BindButtons(view, b1, b2, b3);
}

void BuildIOS(Object& dialog, const Sprites& sprite) {
  constexpr float w = 640, h = 360, rowH = 94;
  auto& view = BeginDialog<NoticardIOS>(dialog, sprite("noticardDim", {0, 0, 0, 0.5f}), 0.9f, {w, h});
  Object& sheet =
      Picture(dialog, "sheet", Centred(w, h), sprite("noticardIOSSheet", {0.95f, 0.95f, 0.97f, 0.9f})).GetObject();
  const Color ink{0, 0, 0, 1};
  view.textTitle = &Label(sheet, "title", Placement::Box(32, 36, w - 64, 52), 34, ink);
  view.textMessage = &Label(sheet, "message", Placement::Box(32, 96, w - 64, 140), 28, {0.24f, 0.24f, 0.26f, 1});
  const SpriteRef hairline = sprite("noticardIOSHairline", {0.24f, 0.24f, 0.26f, 0.29f});
  Picture(sheet, "separator", Placement::Box(0, h - rowH - 2, w, 2), hairline).takesPointer = false;

  // Buttons across the bottom, edge to edge; the row spreads the shown ones (ButtonRow).
  Object& row = Child(sheet, "buttons", Placement::Box(0, h - rowH, w, rowH));
  const ButtonLook look{sprite("noticardIOSButton", {1, 1, 1, 0}), 32, {0, 0.48f, 1, 1}};
  Object& b1 = MakeButton(row, "button1", Placement{}, look, view, &NoticardView::Button1Click);
  Object& b2 = MakeButton(row, "button2", Placement{}, look, view, &NoticardView::Button2Click);
  Object& b3 = MakeButton(row, "button3", Placement{}, look, view, &NoticardView::Button3Click);
  BindButtons(view, b1, b2, b3);
  auto& arrange = row.AddComponent<ButtonRow>();
  arrange.buttons = {&b3, &b2, &b1};
  const SpriteRef upright = sprite("noticardIOSHairlineV", {0.24f, 0.24f, 0.26f, 0.29f});
  for (const char* name : {"separatorLeft", "separatorRight"}) {
    Platform::Image& line = Picture(row, name, Placement{}, upright);
    line.takesPointer = false;
    arrange.separators.push_back(&line.GetObject());
  }
}

void BuildWindows(Object& dialog, const Sprites& sprite) {
  constexpr float w = 760, h = 380, shadow = 16, barH = 64;
  auto& view = BeginDialog<NoticardWindows>(dialog, sprite("noticardDim", {0, 0, 0, 0.5f}), 0.6f,
                                            {w + 2 * shadow, h + 2 * shadow});
  Picture(dialog, "shadow", Centred(w + 2 * shadow, h + 2 * shadow),
          sprite("noticardWindowsShadow", {0, 0, 0, 0.2f}));
  Object& window =
      Picture(dialog, "window", Centred(w, h), sprite("noticardWindowsWindow", {1, 1, 1, 1})).GetObject();
  Object& bar = Picture(window, "titleBar", Placement::Box(0, 0, w, barH),
                        sprite("noticardWindowsTitleBar", {0, 0.47f, 0.84f, 1}))
                    .GetObject();
  view.textTitle = &Label(bar, "title", Placement::Box(24, 0, w - 48, barH), 30, {1, 1, 1, 1});
  view.textMessage = &Label(window, "message", Placement::Box(32, barH + 32, w - 64, 150), 30, {0, 0, 0, 1});
  // Grey push buttons at the bottom right, on the window's footer; button1 is the rightmost.
  const ButtonLook look{sprite("noticardWindowsButton", {0.88f, 0.88f, 0.88f, 1}), 28, {0, 0, 0, 1}};
  constexpr float bw = 200, bh = 76, gap = 12, by = h - 18 - bh, bx = w - 24 - bw;
  Object& b1 =
      MakeButton(window, "button1", Placement::Box(bx, by, bw, bh), look, view, &NoticardView::Button1Click);
  Object& b2 = MakeButton(window, "button2", Placement::Box(bx - (bw + gap), by, bw, bh), look, view,
                          &NoticardView::Button2Click);
  Object& b3 = MakeButton(window, "button3", Placement::Box(bx - 2 * (bw + gap), by, bw, bh), look, view,
                          &NoticardView::Button3Click);
  BindButtons(view, b1, b2, b3);
}

// Every box in the subtree that an offset places, and every text's size, as built: what the fit scales.
void Collect(Object& o, const Object* skip, std::vector<std::pair<Platform::ObjectRef, Placement>>& boxes,
             std::vector<std::pair<Platform::Ref<Platform::Text>, float>>& texts) {
  if (&o == skip) return;
  // A box without offsets is all anchors: it scales with its parent as it is, and a row may arrange it later.
  if (o.rect.offsetTopLeft != Platform::Vec2{} || o.rect.offsetBottomRight != Platform::Vec2{})
    boxes.emplace_back(o, o.rect);
  if (auto* text = o.GetComponent<Platform::Text>()) texts.emplace_back(*text, text->fontSize);
  for (size_t i = 0; i < o.ChildCount(); ++i)
    if (Object* child = o.Child(i)) Collect(*child, skip, boxes, texts);
}

}  // namespace

void CardFit::OnCreate() {
  // Every child of the dialog but the backdrop: the card, its shadow and all they hold.
  Object& dialog = GetObject();
  for (size_t i = 0; i < dialog.ChildCount(); ++i)
    if (Object* child = dialog.Child(i)) Collect(*child, backdrop.get(), boxes_, texts_);
  Fit();
}

bool CardFit::Changed() const {
  const Platform::Scene& scene = GetObject().scene();
  return scene.surface() != surface_ || scene.WindowRect() != window_;
}

void CardFit::Fit() {
  const Platform::Scene& scene = GetObject().scene();
  surface_ = scene.surface();
  window_ = scene.WindowRect();
  const Platform::Rect area = GetObject().WorldRect();
  scale_ = 1;
  if (outline.x > 0 && outline.y > 0)
    scale_ = std::clamp(std::min((area.w - 2 * kMargin) / outline.x, (area.h - 2 * kMargin) / outline.y), kSmallest,
                        1.0f);
  const auto scaled = [s = scale_](Platform::Vec2 v) { return Platform::Vec2{v.x * s, v.y * s}; };
  for (const auto& [ref, design] : boxes_)
    if (Object* o = ref.get())
      o->rect = {design.anchorTopLeft, design.anchorBottomRight, scaled(design.offsetTopLeft),
                 scaled(design.offsetBottomRight)};
  for (const auto& [ref, design] : texts_)
    if (Platform::Text* text = ref.get()) text->fontSize = design * scale_;
  // The backdrop reaches past the dialog's own rect to the window's edges, banner strip and margins included.
  if (Object* b = backdrop.get())
    b->rect = {{0, 0},
               {1, 1},
               {window_.x - area.x, window_.y - area.y},
               {window_.x + window_.w - (area.x + area.w), window_.y + window_.h - (area.y + area.h)}};
}

void ButtonRow::Arrange() {
  std::vector<Object*> shown;
  for (const Platform::ObjectRef& b : buttons)
    if (Object* o = b.get(); o && o->shown()) shown.push_back(o);
  const float n = static_cast<float>(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const float i0 = static_cast<float>(i);
    shown[i]->rect = {{i0 / n, 0}, {(i0 + 1) / n, 1}, {0, 0}, {0, 0}};
  }
  for (size_t i = 0; i < separators.size(); ++i) {
    Object* line = separators[i].get();
    if (!line) continue;
    const bool between = i + 1 < shown.size();
    line->SetShown(between);
    if (!between) continue;
    const float at = static_cast<float>(i + 1) / n;
    line->rect = {{at, 0}, {at, 1}, {-1, 0}, {1, 0}};
  }
}

void RegisterTemplates(Platform::ResourceStore& store) {
  const Sprites sprite{store};
  const auto add = [&store](Noticard::PlatformStyle style, const std::string& name, Platform::Template::Build b) {
    store.RegisterTemplate(TemplatePath(style), std::make_shared<Platform::Template>(name, std::move(b)));
  };
  add(Noticard::PlatformStyle::Android, "NoticardAndroid", [sprite](Object& o) { BuildAndroid(o, sprite); });
  add(Noticard::PlatformStyle::IOS, "NoticardIOS", [sprite](Object& o) { BuildIOS(o, sprite); });
  add(Noticard::PlatformStyle::Windows, "NoticardWindows", [sprite](Object& o) { BuildWindows(o, sprite); });
}

}  // namespace Quillmark::Kit::Noticard
