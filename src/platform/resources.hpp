// The resource store: resources by path without extension ("Audio/Instruments/pianoc") under an assets root.
// Loads are typed: asking for an audio clip where a picture lies gives none. A loaded clip is shared while
// anything holds it and freed afterwards, so memory holds the clips in use and nothing more.
// A file that cannot be used gets one line on stderr naming its path and the reason, and the store remembers the
// failure until the assets change (a new root or ForgetFailures): a bad clip costs one attempt and one line per
// run, not one per tap.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/audio/clip.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform {

// What drawing needs to know of some pictures, which only the scene that uses them can say.
struct PictureRoles {
  std::string backdrop;        // drawn behind everything, over the whole target; empty: none
  std::set<std::string> soft;  // opaque, only gradients and soft shapes: may be rasterised below full size
  bool operator==(const PictureRoles&) const = default;
};

class ResourceStore {
 public:
  explicit ResourceStore(std::filesystem::path root = {}) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }
  void SetRoot(std::filesystem::path root) {
    root_ = std::move(root);
    ForgetFailures();
  }
  // The assets changed: paths that failed are tried (and reported) again.
  void ForgetFailures() {
    failures_.clear();
    reported_.clear();
  }

  // nullptr when there is no sound at `path` (the clip's name is then its resource path).
  std::shared_ptr<const AudioClip> LoadAudioClip(const std::string& path);
  // As LoadAudioClip, but a sound with no file at all is no trouble and gets no line: one still being made
  // simply plays nothing. A file that is there and cannot be used is reported as ever.
  std::shared_ptr<const AudioClip> LoadOptionalAudioClip(const std::string& path);
  // nullptr when there is no picture at `path`.
  SpriteRef LoadSprite(const std::string& path);

  void RegisterTemplate(const std::string& path, TemplateRef t) { templates_[path] = std::move(t); }
  TemplateRef LoadTemplate(const std::string& path) const;

  // Set by the scene as it builds, read by whatever draws it (resource paths, as LoadSprite takes).
  PictureRoles& pictureRoles() { return pictureRoles_; }
  const PictureRoles& pictureRoles() const { return pictureRoles_; }

  // Sounds under `folder` (a resource path prefix such as "Audio/Instruments/") are still on their way, as on a
  // page that fetches them after its first frame: until ArrivedAll, a sound there with no file is no trouble,
  // gets no line and is not remembered, so the next load finds it once it has come. A file that is there and
  // cannot be used is reported as ever.
  void ExpectLater(std::string folder) { awaited_.insert(std::move(folder)); }
  void ArrivedAll(const std::string& folder) { awaited_.erase(folder); }

  // Clips currently alive (held by a bank, a voice or a caller).
  size_t LiveClipCount() const;

 private:
  void Report(const std::filesystem::path& file, const std::string& reason);
  bool Awaited(const std::string& path) const;

  std::filesystem::path root_;
  std::map<std::string, std::weak_ptr<const AudioClip>> clips_;
  std::map<std::string, std::string> failures_;  // resource path -> why it gave no clip ("" when nothing to say)
  std::map<std::string, TemplateRef> templates_;
  std::set<std::string> reported_;
  std::set<std::string> awaited_;
  PictureRoles pictureRoles_;
};

}  // namespace Quillmark::Platform
