#include "platform/resources.hpp"

#include <cstdio>
#include <system_error>

namespace Quillmark::Platform {

namespace {
// Only WAV is decoded; the others are looked for so that such a file is reported, not passed over in silence.
constexpr const char* kSoundExtensions[] = {".wav", ".flac", ".ogg"};
constexpr const char* kPictureExtensions[] = {".svg", ".png", ".jpg", ".bmp"};

bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// A resource path names no file outside the root: no absolute paths, no "..".
bool IsSafeResourcePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

template <size_t N>
std::filesystem::path FindWith(const std::filesystem::path& base, const char* const (&extensions)[N]) {
  for (const char* ext : extensions) {
    std::filesystem::path candidate = base;
    candidate += ext;
    if (IsFile(candidate)) return candidate;
  }
  return {};
}
}  // namespace

void ResourceStore::Report(const std::filesystem::path& file, const std::string& reason) {
  if (!reported_.insert(file.string()).second) return;
  std::fprintf(stderr, "tunelet: %s: %s\n", file.string().c_str(), reason.c_str());
}

bool ResourceStore::Awaited(const std::string& path) const {
  for (const std::string& folder : awaited_)
    if (path.starts_with(folder)) return true;
  return false;
}

std::shared_ptr<const AudioClip> ResourceStore::LoadAudioClip(const std::string& path) {
  if (auto it = clips_.find(path); it != clips_.end())
    if (auto alive = it->second.lock()) return alive;
  if (failures_.contains(path)) return nullptr;
  auto fail = [&](const std::filesystem::path& file, std::string reason) -> std::shared_ptr<const AudioClip> {
    if (!reason.empty()) Report(file, reason);
    failures_[path] = std::move(reason);
    return nullptr;
  };
  if (!IsSafeResourcePath(path)) return fail(path, "not a resource path");
  const std::filesystem::path base = root_ / path;
  // Each candidate is simply opened: the loader judges what it finds on the descriptor it reads from, so there is
  // no separate look at the path first (which could change before the open).
  for (const char* ext : kSoundExtensions) {
    std::filesystem::path file = base;
    file += ext;
    std::string error;
    auto loaded = Platform::LoadAudioClip(file, &error);
    if (!loaded && error == "not found") continue;
    if (!loaded) return fail(file, error.empty() ? "cannot be read" : error);
    // Half a note is worse than none: a key with a cut-off sample stays silent, like one with no sample.
    if (loaded->truncated)
      return fail(
          file, "truncated: " + std::to_string(loaded->frames) + " frames of sound where the header promises more");
    // The store is the only owner until it hands the clip out: naming it here is safe.
    std::const_pointer_cast<AudioClip>(loaded)->name = path;
    clips_[path] = loaded;
    return loaded;
  }
  if (Awaited(path)) return nullptr;
  // A picture where a sound was asked for is simply not a sound: typed loads give none.
  return fail(base, FindWith(base, kPictureExtensions).empty() ? "no sound file here" : "");
}

std::shared_ptr<const AudioClip> ResourceStore::LoadOptionalAudioClip(const std::string& path) {
  if (IsSafeResourcePath(path) && FindWith(root_ / path, kSoundExtensions).empty()) return nullptr;
  return LoadAudioClip(path);
}

SpriteRef ResourceStore::LoadSprite(const std::string& path) {
  if (!IsSafeResourcePath(path)) return nullptr;
  const std::filesystem::path file = FindWith(root_ / path, kPictureExtensions);
  if (file.empty()) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::filesystem::path(path).filename().string();
  sprite->path = path;
  return sprite;
}

TemplateRef ResourceStore::LoadTemplate(const std::string& path) const {
  auto it = templates_.find(path);
  return it == templates_.end() ? nullptr : it->second;
}

size_t ResourceStore::LiveClipCount() const {
  size_t n = 0;
  for (const auto& [path, weak] : clips_) n += !weak.expired();
  return n;
}

}  // namespace Quillmark::Platform
