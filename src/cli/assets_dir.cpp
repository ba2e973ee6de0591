#include "cli/assets_dir.hpp"

#include <system_error>

namespace Quillmark::Tunelet::Cli {

namespace fs = std::filesystem;

fs::path DefaultAssetsDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without /proc, a path relative to the working folder still lets the error line say where it looked.
  const fs::path prefix = ec || exe.empty() ? fs::path("..") : exe.parent_path().parent_path();
  const fs::path installed = prefix / "share" / "tunelet";
  const fs::path buildTree = prefix / "assets";
  if (fs::is_directory(installed, ec)) return installed;
  if (fs::is_directory(buildTree, ec)) return buildTree;
  return installed;
}

}  // namespace Quillmark::Tunelet::Cli
