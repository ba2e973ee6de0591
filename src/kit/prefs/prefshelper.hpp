// Typed access to the stored settings, which keep only integers: a boolean is stored as 1 (true) or 0 (false),
// and on reading only 1 counts as true. Class-wide operations only; the keys belong to the callers.
#pragma once

#include <string>

#include "platform/scene.hpp"
#include "platform/services.hpp"

namespace Quillmark::Kit::Prefs {

class Prefshelper : public Platform::Component {
 public:
  // The store every operation reads and writes (the scene gives it the host's settings). Without one, reads
  // give their defaults and writes do nothing.
  static void UseStore(Platform::SettingsStore* store) { store_ = store; }
  static Platform::SettingsStore* store() { return store_; }

  static void SetBool(const std::string& name, bool booleanValue);
  static bool GetBool(const std::string& name, bool defaultValue);

 private:
  friend struct PrefshelperTestAccess;

  static bool GetBool(const std::string& name);
  static void SetInt(const std::string& name, int val);
  static int GetInt(const std::string& name, int defaultval);

  static inline Platform::SettingsStore* store_ = nullptr;
};

}  // namespace Quillmark::Kit::Prefs
