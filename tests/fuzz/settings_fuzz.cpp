// Any bytes as the settings file: the reader takes them or refuses them with a reason, and what it takes comes
// back the same after the file is written out again in its own format.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "memory_file.hpp"
#include "platform/settings_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Quillmark::Platform::SettingsFile;
  using tunelet_fuzz::Check;
  static tunelet_fuzz::MemoryFile file;
  file.Set(data, size);
  std::string error;
  const auto values = SettingsFile::Read(file.path(), &error);
  if (!values) {
    Check(!error.empty(), "a refused file has a reason");
    return 0;
  }
  const std::string text = SettingsFile::Format(*values);
  // A file near the size limit may grow past it when rewritten (spaces around '='); that one is not read back.
  if (text.size() > SettingsFile::kMaxBytes) return 0;
  file.Set(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string again;
  const auto reread = SettingsFile::Read(file.path(), &again);
  Check(reread.has_value(), "the written file reads back");
  Check(*reread == *values, "the written file holds the same values");
  return 0;
}
