#include "ui/panel_privacy.hpp"

#include "platform/host.hpp"

using Quillmark::Platform::RegionAnswer;

const char* InEEAName(PanelPrivacy::InEEA value) {
  switch (value) {
    case PanelPrivacy::InEEA::InEEA: return "InEEA";
    case PanelPrivacy::InEEA::NotInEEA: return "NotInEEA";
    case PanelPrivacy::InEEA::Unknown: return "Unknown";
  }
  return "?";
}

const char* PrivacyDisplayName(PanelPrivacySettings::PrivacyDisplay value) {
  using D = PanelPrivacySettings::PrivacyDisplay;
  switch (value) {
    case D::AlwaysShowFullPanel: return "AlwaysShowFullPanel";
    case D::FullPanelInEEAUseWebLinkIfNotInEEA: return "FullPanelInEEAUseWebLinkIfNotInEEA";
    case D::AlwaysWebLink: return "AlwaysWebLink";
  }
  return "?";
}

void PanelPrivacy::OnCreate() { LoadPrefs(); }

void PanelPrivacy::OnSceneStart() {
  DetectForGDPR();
  SetPersonalADSPolicies(personalADSOn);
  if (Quillmark::Platform::Object* panel = panelPrivacy.get()) panel->SetShown(false);
}

void PanelPrivacy::LoadPrefs() {
  Quillmark::Platform::SettingsStore* store = GetHost().settings();
  if (!store) return;
  personalADSOn = store->GetInt(kPrefsKey, 1) == 1;
}

void PanelPrivacy::SavePrefs() {
  if (Quillmark::Platform::SettingsStore* store = GetHost().settings())
    store->SetInt(kPrefsKey, personalADSOn ? 1 : 0);
}

void PanelPrivacy::DetectForGDPR() {
  Quillmark::Platform::PrivacyRegionService* region = GetHost().region();
  if (!region) return;
  // The answer may come after this panel is gone: it is heard only while the panel still exists.
  const Quillmark::Platform::Ref<PanelPrivacy> self = this;
  region->IsInEEARegion([self](RegionAnswer answer) {
    PanelPrivacy* panel = self.get();
    if (!panel) return;
    panel->inEEA = answer == RegionAnswer::InEEA      ? InEEA::InEEA
                   : answer == RegionAnswer::NotInEEA ? InEEA::NotInEEA
                                                      : InEEA::Unknown;
  });
}

void PanelPrivacy::Open() {
  using D = PanelPrivacySettings::PrivacyDisplay;
  const PanelPrivacySettings* settings = panelPrivacySettings.get();
  if (!settings) return;
  switch (settings->privacyDisplay) {
    case D::AlwaysShowFullPanel: ShowFullPanel(); return;
    case D::FullPanelInEEAUseWebLinkIfNotInEEA:
      // An unanswered or failed check sends the user to the page.
      if (inEEA == InEEA::InEEA)
        ShowFullPanel();
      else
        OpenUrl(settings->privacyWebLink);
      return;
    case D::AlwaysWebLink: OpenUrl(settings->privacyWebLink); return;
  }
}

void PanelPrivacy::ShowFullPanel() {
  if (OnPanelOpened) OnPanelOpened();
  Quillmark::Platform::Object* panel = panelPrivacy.get();
  if (!panel) return;
  TakeOnStoredChoice();
  panel->SetShown(true);
  SetPersonalADSToggleButton(personalADSOn);
}

void PanelPrivacy::TakeOnStoredChoice() {
  // Another copy of the app (a second window, another person on the account) may have stored a choice since this
  // one started. The panel shows what is stored, so that its Close stores what the grown-up saw, never the value
  // this copy read at its start over theirs.
  Quillmark::Platform::SettingsStore* store = GetHost().settings();
  if (!store) return;
  const bool before = personalADSOn;
  store->Reload();
  LoadPrefs();
  if (personalADSOn != before) SetPersonalADSPolicies(personalADSOn);
}

void PanelPrivacy::Close() {
  SavePrefs();
  Quillmark::Platform::Object* panel = panelPrivacy.get();
  if (!panel) return;
  panel->SetShown(false);
  if (OnPanelClosed) OnPanelClosed();
}

void PanelPrivacy::TogglePersonalADS() {
  personalADSOn = !personalADSOn;
  // Stored at once as well as on Close: a child's parent who flips the switch and then leaves the app by the back
  // key, or whose tablet is switched off, must find the choice kept.
  SavePrefs();
  SetPersonalADSToggleButton(personalADSOn);
  SetPersonalADSPolicies(personalADSOn);
}

void PanelPrivacy::SetPersonalADSToggleButton(bool on) {
  if (Quillmark::Platform::Image* image = imgToggleADS.get())
    image->sprite = on ? spPersonalAdsOn : spPersonalADSOff;
}

void PanelPrivacy::SetPersonalADSPolicies(bool setOn) {
  Quillmark::Platform::AdService* ads = GetHost().ads();
  if (!ads) return;
  if (setOn)
    ads->GrantConsent();
  else
    ads->RevokeConsent();
}

void PanelPrivacy::ConfigureVantorAnalytics() {
  Quillmark::Platform::AnalyticsPrivacyService* analytics = GetHost().analytics();
  if (!analytics) return;
  const Quillmark::Platform::Ref<PanelPrivacy> self = this;
  analytics->FetchPrivacyUrl(
      [self](const std::string& url) {
        if (PanelPrivacy* panel = self.get()) panel->OpenUrl(url);
      },
      [](const std::string&) {});  // a failed fetch is dropped: there is nothing a child's parent could do
}

void PanelPrivacy::OpenUrl(const std::string& url) {
  if (url.empty()) return;
  if (Quillmark::Platform::AppServices* app = GetHost().app()) app->OpenURL(url);
}
