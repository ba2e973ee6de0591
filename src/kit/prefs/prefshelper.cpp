#include "kit/prefs/prefshelper.hpp"

namespace Quillmark::Kit::Prefs {

void Prefshelper::SetBool(const std::string& name, bool booleanValue) { SetInt(name, booleanValue ? 1 : 0); }

bool Prefshelper::GetBool(const std::string& name, bool defaultValue) {
  // The default stands in for a missing key only: a stored 2 or -1 is simply not true.
  if (!store_ || !store_->HasKey(name)) return defaultValue;
  return store_->GetInt(name) == 1;
}

bool Prefshelper::GetBool(const std::string& name) { return store_ && store_->GetInt(name) == 1; }

void Prefshelper::SetInt(const std::string& name, int val) {
  if (store_) store_->SetInt(name, val);
}

int Prefshelper::GetInt(const std::string& name, int defaultval) {
  return store_ ? store_->GetInt(name, defaultval) : defaultval;
}

}  // namespace Quillmark::Kit::Prefs
