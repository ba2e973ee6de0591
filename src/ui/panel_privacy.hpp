// The privacy panel: the personal-ads switch (stored, and passed to the advertising service as consent), whether
// the device is in the European Economic Area, the analytics opt-out page and the privacy policy. Open decides by
// the scene's display policy whether the full panel shows or the policy page opens instead.
#pragma once

#include <functional>
#include <string>

#include "platform/handle.hpp"
#include "platform/scene.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"

// Which of the panel and the policy page Open shows, and where the page is.
class PanelPrivacySettings : public Quillmark::Platform::Component {
 public:
  enum class PrivacyDisplay { AlwaysShowFullPanel = 0, FullPanelInEEAUseWebLinkIfNotInEEA = 1, AlwaysWebLink = 2 };

  PrivacyDisplay privacyDisplay = PrivacyDisplay::FullPanelInEEAUseWebLinkIfNotInEEA;
  std::string privacyWebLink;
};

class PanelPrivacy : public Quillmark::Platform::Component {
 public:
  enum class InEEA { InEEA = 0, NotInEEA = 1, Unknown = 2 };

  // Hooks for an app that wants to know; nothing in Tunelet listens.
  static inline std::function<void()> OnPanelOpened;
  static inline std::function<void()> OnPanelClosed;

  Quillmark::Platform::ObjectRef panelPrivacy;
  Quillmark::Platform::SpriteRef spPersonalAdsOn;
  Quillmark::Platform::SpriteRef spPersonalADSOff;
  Quillmark::Platform::Ref<Quillmark::Platform::Image> imgToggleADS;
  // The switch: true lets the ads be personalised. Shared by every panel, kept for the whole run.
  static inline bool personalADSOn = true;
  Quillmark::Platform::ObjectRef TargetADSToggle;  // read by nothing here
  Quillmark::Platform::ObjectRef VantorAnalytics;  // read by nothing here
  Quillmark::Platform::Ref<PanelPrivacySettings> panelPrivacySettings;
  // The region's answer, once it came; until then, and when it could not tell, Unknown.
  InEEA inEEA = InEEA::Unknown;

  // The stored key of the switch: 1 on, 0 off, on when absent.
  static constexpr const char* kPrefsKey = "PrivacyPrefs";

  void OnCreate() override;      // reads the stored switch
  void OnSceneStart() override;  // asks for the region, applies consent, hides the panel

  void Open();
  void Close();
  void TogglePersonalADS();
  void ConfigureVantorAnalytics();

 private:
  void LoadPrefs();
  void SavePrefs();
  void DetectForGDPR();
  void SetPersonalADSToggleButton(bool on);
  void SetPersonalADSPolicies(bool setOn);
  void ShowFullPanel();
  void TakeOnStoredChoice();
  void OpenUrl(const std::string& url);
};

const char* InEEAName(PanelPrivacy::InEEA value);
const char* PrivacyDisplayName(PanelPrivacySettings::PrivacyDisplay value);
