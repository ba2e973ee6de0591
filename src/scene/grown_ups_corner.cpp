// The grown-ups' corner's builders: the information panel, the privacy panel and the child lock over them.
#include <string>

#include "app/app_controller.hpp"
#include "platform/animator.hpp"
#include "platform/host.hpp"
#include "platform/ui.hpp"
#include "scene/builders.hpp"
#include "scene/child_lock_builder.hpp"
#include "scene/look.hpp"
#include "scene/screen_layout.hpp"
#include "scene/tunelet_scene.hpp"
#include "ui/ads_switch.hpp"
#include "ui/child_lock_switch.hpp"
#include "ui/panel_info.hpp"
#include "ui/panel_privacy.hpp"
#include "ui/privacy_controls.hpp"

namespace Quillmark::Tunelet::Builders {

using namespace Platform;
using namespace Look;

namespace {

// The panels over the play surface cover everything below the mode bar, which stays in reach, on a surface of any
// shape: they are anchored to its sides, their contents to its middle.
constexpr float kPanelTop = 110;
constexpr Placement kPanelIn{{0, 0}, {1, 1}, {0, kPanelTop}, {0, 0}};
constexpr Placement kPanelOut{{0, 1}, {1, 2}, {0, 0}, {0, -kPanelTop}};  // just below the surface

// The information panel's two buttons, their captions under them, then its two switch rows, all inside the
// 690 layout pixels a landscape screen leaves below the mode bar.
constexpr float kButtonsY = 190, kButtonSide = 200;
constexpr float kSwitchRowsY = 462, kSwitchRowHeight = 90, kSwitchRowStep = 110;

// A box of `w` x `h` whose left edge is `dx` from the middle of the parent, `y` from its top.
Placement Middle(float dx, float y, float w, float h) { return {{0.5f, 0}, {0.5f, 0}, {dx, y}, {dx + w, y + h}}; }
// A band `y` from the parent's top, `h` high, `inset` in from both sides.
Placement Across(float y, float h, float inset) { return {{0, 0}, {1, 0}, {inset, y}, {-inset, y + h}}; }

// A button of the panels: a picture that takes the click and, under it, what it does in words.
Button& PanelButton(Scene& scene, const std::string& name, Object* parent, Placement box, SpriteRef picture,
                    const std::string& caption) {
  Object& b = scene.CreateObject(name, parent);
  b.rect = box;
  b.AddComponent<Image>().sprite = std::move(picture);
  Button& button = b.AddComponent<Button>();
  if (!caption.empty()) {
    Text& label = Label(scene, "label", &b, caption, 34);
    label.color = kInk;
    label.GetObject().rect = {{0, 1}, {1, 1}, {-40, 6}, {40, 52}};
  }
  return button;
}

Text& Line(Scene& scene, const std::string& name, Object* parent, const std::string& text, float size,
           Placement box, Color color) {
  Text& t = Label(scene, name, parent, text, size);
  t.color = color;
  t.GetObject().rect = box;
  return t;
}

// The house ads' switch, the information panel's last row.
void BuildAdsSwitch(Scene& scene, Object* parent, const SpriteMaker& sprite) {
  Object& toggle =
      SwitchRow(scene, "showAds", parent, Middle(-380, kSwitchRowsY + kSwitchRowStep, 760, kSwitchRowHeight),
                kSwitchRowHeight, "Our ads", "Off: no banner and no full-screen ad, on every start.");
  auto& flip = toggle.AddComponent<AdsSwitch>();
  flip.image = *toggle.GetComponent<Image>();
  flip.spOn = sprite("spShowAdsOn", kButtonSel);
  flip.spOff = sprite("spShowAdsOff", kSwitchOff);
  toggle.AddComponent<Button>().onClick.push_back([target = Ref<AdsSwitch>(flip)] {
    if (AdsSwitch* s = target.get()) s->Flip();
  });
}

// The information panel: in, it fills the play surface; out, it waits just below it, transparent, so nothing of
// it shows in the margins a wide or tall window leaves.
UI::PanelInfo& BuildInfoPanel(Scene& scene, Object* canvas, const SpriteMaker& sprite) {
  Object& panel = scene.CreateObject("panelInfo", canvas);
  panel.rect = kPanelIn;
  panel.AddComponent<Image>().sprite = sprite("spInfoPanel", kPanelCard);
  auto& info = panel.AddComponent<UI::PanelInfo>();
  auto& slide = panel.AddComponent<Animator>();
  slide.AddState({"in", {kPanelIn, 1}, 0.3});
  slide.AddState({"out", {kPanelOut, 0}, 0.3});
  slide.EnterWhen("in", {{"SlideIn", true}, {"SlideOut", false}});
  slide.EnterWhen("out", {{"SlideIn", false}, {"SlideOut", true}});
  slide.SetFlag("SlideIn", false);
  slide.SetFlag("SlideOut", true);
  slide.Rest("out");
  info.animator = slide;

  Line(scene, "forGrownUps", &panel, "For grown-ups", 30, Across(36, 44, 40), kSoftInk);
  info.textTitle = Line(scene, "textTitle", &panel, "Version ", 54, Across(86, 72, 40), kInk);

  const Ref<UI::PanelInfo> target = info;
  Button& privacy = PanelButton(scene, "privacyBtn", &panel, Middle(-270, kButtonsY, kButtonSide, kButtonSide),
                                sprite("spPrivacyBtn", kButton), "Privacy");
  privacy.onClick.push_back([target] {
    if (auto* p = target.get()) p->ShowPrivacy();
  });
  Button& exit = PanelButton(scene, "exitInfoBtn", &panel, Middle(70, kButtonsY, kButtonSide, kButtonSide),
                             sprite("spExitInfoBtn", kButton), "Back to play");
  exit.onClick.push_back([target] {
    if (auto* p = target.get()) p->Exit();
  });
  return info;
}

// The privacy panel: the personal-ads switch, the analytics opt-out and the policy, each with what it does in
// plain words, and a close button. Hidden by its own scene-start step until opened.
PanelPrivacy& BuildPrivacyPanel(Scene& scene, Object* canvas, const SpriteMaker& sprite, const std::string& page) {
  Object& panel = scene.CreateObject("panelPrivacy", canvas);
  panel.rect = kPanelIn;
  panel.AddComponent<Image>().sprite = sprite("spPrivacyPanel", kPanelCard);
  auto& privacy = panel.AddComponent<PanelPrivacy>();
  auto& settings = panel.AddComponent<PanelPrivacySettings>();
  // On the desktop every grown-up sees the switch itself, wherever they are; the policy is a page of the assets.
  settings.privacyDisplay = PanelPrivacySettings::PrivacyDisplay::AlwaysShowFullPanel;
  settings.privacyWebLink = page;
  privacy.panelPrivacy = panel;
  privacy.panelPrivacySettings = settings;
  privacy.spPersonalAdsOn = sprite("spPersonalAdsOn", kButtonSel);
  privacy.spPersonalADSOff = sprite("spPersonalADSOff", kSwitchOff);

  Line(scene, "privacyTitle", &panel, "Privacy", 54, Across(24, 72, 160), kInk);
  const Ref<PanelPrivacy> target = privacy;
  const auto bind = [target](void (PanelPrivacy::*op)()) {
    return [target, op] {
      if (auto* p = target.get()) (p->*op)();
    };
  };

  // One row each: the control on the left, what it does on the right, its lines as wide as the surface allows.
  constexpr float kControlX = 40, kControlW = 260, kTextX = 340, kTextInset = 40;
  struct Row {
    float y;
    const char* name;  // of its two lines, told apart so every object has its own path
    const char* heading;
    const char* explanation;
  };
  const Row rows[3] = {
      {120, "personalAds", "Personalised ads",
       "On: ads may be picked to suit you. Off: everyone sees the same ads."},
      {290, "analytics", "Analytics opt-out",
       "Stops usage statistics in builds that keep any. This one keeps none."},
      {440, "policy", "Privacy policy", "Opens our policy: Tunelet collects nothing and needs no network."},
  };
  for (const Row& row : rows) {
    const std::string name = row.name;
    const auto text = [&](float y, float h) {
      return Placement{{0, 0}, {1, 0}, {kTextX, y}, {-kTextInset, y + h}};
    };
    // Room for three lines of explanation, which an upright screen needs.
    Line(scene, name + "Heading", &panel, row.heading, 40, text(row.y - 6, 52), kInk);
    Line(scene, name + "Explanation", &panel, row.explanation, 26, text(row.y + 48, 112), kSoftInk).wrap = true;
  }

  Object& toggle = Box(scene, "TargetADSToggle", &panel, kControlX, rows[0].y, kControlW, 130);
  Image& toggleImage = toggle.AddComponent<Image>();
  toggleImage.sprite = privacy.spPersonalAdsOn;  // Open shows the switch as it is
  toggle.AddComponent<Button>().onClick.push_back(bind(&PanelPrivacy::TogglePersonalADS));
  privacy.imgToggleADS = toggleImage;
  privacy.TargetADSToggle = toggle;

  Object& analytics = Box(scene, "VantorAnalytics", &panel, kControlX + 65, rows[1].y, 130, 130);
  analytics.AddComponent<Image>().sprite = sprite("spAnalyticsBtn", kButton);
  analytics.AddComponent<Button>().onClick.push_back(bind(&PanelPrivacy::ConfigureVantorAnalytics));
  privacy.VantorAnalytics = analytics;

  Object& policy = Box(scene, "privacyPolicyLink", &panel, kControlX + 65, rows[2].y, 130, 130);
  policy.AddComponent<Image>().sprite = sprite("spPolicyLinkBtn", kButton);
  auto& link = policy.AddComponent<PrivacyPolicyLink>();
  link.httpLink = page;
  policy.AddComponent<Button>().onClick.push_back([link = Ref<PrivacyPolicyLink>(link)] {
    if (auto* l = link.get()) l->FireLink();
  });

  Object& close = scene.CreateObject("closePrivacyBtn", &panel);
  close.rect = {{1, 0}, {1, 0}, {-130, 20}, {-30, 120}};
  close.AddComponent<Image>().sprite = sprite("spCloseButton", {0.95f, 0.4f, 0.4f, 1});
  close.AddComponent<Button>().onClick.push_back(bind(&PanelPrivacy::Close));
  return privacy;
}

}  // namespace

Object& SwitchRow(Scene& scene, const std::string& name, Object* parent, Placement place, float height,
                  const std::string& heading, const std::string& explanation) {
  Object& row = scene.CreateObject(name + "Row", parent);
  row.rect = place;
  // The switch in the privacy switch's size and look, on the left; what it does on the right.
  Object& toggle = scene.CreateObject(name + "Switch", &row);
  toggle.rect = Placement::Box(0, 0, height * 2, height);
  toggle.AddComponent<Image>();  // its picture is set by what it switches
  const float textX = height * 2 + 30;
  Line(scene, name + "Heading", &row, heading, 40, {{0, 0}, {1, 0}, {textX, 0}, {0, height * 0.55f}}, kInk);
  Line(scene, name + "Explanation", &row, explanation, 26, {{0, 0}, {1, 0}, {textX, height * 0.55f}, {0, height}},
       kSoftInk);
  return toggle;
}

// The grown-ups' panels, over the play surface and below any dialog, and the child lock over them.
void BuildGrownUpsCorner(Scene& scene, const SpriteMaker& sprite, ScreenLayout& screen, Parts& parts) {
  Object& panelsCanvas = scene.CreateObject("panelsCanvas");
  panelsCanvas.AddComponent<Canvas>().SetSortOrder(kPanelsSortOrder);
  parts.panelInfo = &BuildInfoPanel(scene, &panelsCanvas, sprite);
  // The lock's switch is the information panel's last row.
  ChildLockSwitch& lockSwitch = BuildChildLockSwitch(
      scene, &parts.panelInfo->GetObject(), Middle(-380, kSwitchRowsY, 760, kSwitchRowHeight), kSwitchRowHeight);
  BuildAdsSwitch(scene, &parts.panelInfo->GetObject(), sprite);
  parts.panelPrivacy = &BuildPrivacyPanel(scene, &panelsCanvas, sprite, PrivacyPageUrl(sprite.store().root()));
  parts.childLock = BuildChildLock(scene, *parts.app, lockSwitch);
  if (ChildLock* lock = parts.childLock.get()) screen.cornerBadge = lock->badge;
}

}  // namespace Quillmark::Tunelet::Builders
