// Any bytes as the settings file: the reader refuses them whole with a reason or takes them line by line, and
// what it takes comes back the same, and clean, after the file is written out again in its own format.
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
  const Quillmark::Platform::SettingsReading read = SettingsFile::Read(file.path());
  if (!read.usable()) {
    Check(!read.refused.empty(), "a refused file has a reason");
    Check(read.values.empty(), "nothing of a refused file is believed");
    return 0;
  }
  const std::string text = SettingsFile::Format(read.values);
  // The writer refuses a text the reader would refuse, so one that grew past the limit is never written.
  if (text.size() > SettingsFile::kMaxBytes) return 0;
  file.Set(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const Quillmark::Platform::SettingsReading reread = SettingsFile::Read(file.path());
  Check(reread.clean(), "the written file reads back with no problem");
  Check(reread.values == read.values, "the written file holds the same values");
  return 0;
}
