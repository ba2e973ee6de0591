// Rasterising the pictures a frame needs: one alone where it is drawn, several side by side on worker threads
// before the frame draws, each at the size it covers (smaller for a soft one on a dense screen).
#include <SDL_image.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/animator.hpp"
#include "platform/draw/painter.hpp"
#include "platform/draw/painter_parts.hpp"
#include "platform/host.hpp"

namespace Quillmark::Platform::Draw {

using namespace Detail;

void Painter::RasterSize(const std::string& resourcePath, int& w, int& h) const {
  if (density_ < kDenseScale || !roles_.soft.count(resourcePath)) return;
  w = std::max(1, (w + 1) / 2);
  h = std::max(1, (h + 1) / 2);
}

SDL_Texture* Painter::Picture(const std::string& resourcePath, int w, int h, bool keepAspect) {
  if (keepAspect) Fitted(resourcePath, w, h);
  RasterSize(resourcePath, w, h);
  const PictureKey key{resourcePath, w, h};
  lastPicture_ = nullptr;
  if (auto it = pictures_.find(key); it != pictures_.end()) {
    it->second.drawn = draws_;
    lastPicture_ = &it->second;
    return it->second.texture;
  }
  SDL_Surface* surface = nullptr;
  if (const std::string* svg = SvgText(resourcePath)) {
    if (SDL_Texture* kept = FromPictureCache(*svg, w, h)) {
      SDL_Texture* t = KeepTexture(key, kept, w, h);
      lastPicture_ = &pictures_[key];
      return t;
    }
    surface = Finished(RasteriseSvg(*svg, w, h), *svg);
  } else {
    for (const char* ext : {".png", ".jpg", ".bmp"}) {
      const std::filesystem::path file = root_ / (resourcePath + ext);
      if (IsFile(file)) {
        surface = IMG_Load(file.c_str());
        break;
      }
    }
  }
  SDL_Texture* t = Keep(key, surface);
  lastPicture_ = &pictures_[key];
  return t;
}

void Painter::Prepare(const Scene& scene, const LayoutTransform& layout, int outputW, int outputH) {
  struct Job {
    PictureKey key;
    const std::string* svg;
    SDL_Surface* surface = nullptr;
  };
  std::vector<Job> jobs;
  std::set<PictureKey> wanted;
  const auto want = [&](const std::string& path, int w, int h, bool keepAspect) {
    if (w <= 0 || h <= 0) return;
    const std::string* svg = SvgText(path);
    if (!svg) return;
    if (keepAspect) Fitted(path, w, h);
    RasterSize(path, w, h);
    PictureKey key{path, w, h};
    if (!wanted.insert(key).second) return;
    if (const auto it = pictures_.find(key); it != pictures_.end()) {
      // A stand-in drawn before: rasterised at its own size now.
      if (it->second.standIn) jobs.push_back({std::move(key), svg});
      return;
    }
    // Kept from an earlier run at this size: read here, straight into its texture.
    if (SDL_Texture* kept = FromPictureCache(*svg, w, h)) {
      KeepTexture(key, kept, w, h);
      return;
    }
    // Shipped at another size only: that one stretched for this frame, which then comes at once.
    int standW = 0, standH = 0;
    if (SDL_Texture* stand = StandIn(*svg, w, h, standW, standH)) {
      KeepTexture(key, stand, standW, standH, true);
      standInsShown_ = true;
      return;
    }
    jobs.push_back({std::move(key), svg});
  };
  standInsShown_ = false;
  // Once stretched over the whole target, the backdrop's small raster is not drawn again.
  if (!roles_.backdrop.empty() && !(damageDrawing_ && WholeBackdropReady(outputW, outputH)))
    want(roles_.backdrop, std::max(1, outputW / BackdropShrink()), std::max(1, outputH / BackdropShrink()), false);
  const double time = scene.host().clock().time;
  for (const Graphic* g : DrawList(scene)) {
    const auto* image = dynamic_cast<const Image*>(g);
    if (!image || !image->sprite || image->sprite->path.empty()) continue;
    if (DrawnOpacity(g->GetObject(), time) <= 0) continue;
    // At the size its pose gives it, as it is drawn.
    const SDL_Rect posed = PixelRect(layout.ToWindow(PoseRect(g->GetObject(), time)));
    want(image->sprite->path, posed.w, posed.h, image->preserveAspect);
  }
  if (jobs.empty()) return;
  const unsigned most = rasterWorkers_
                            ? rasterWorkers_
                            : std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxRasterWorkers);
  const unsigned workers = std::min(static_cast<unsigned>(jobs.size()), most);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();)
      jobs[i].surface =
          Finished(RasteriseSvg(*jobs[i].svg, std::get<1>(jobs[i].key), std::get<2>(jobs[i].key)), *jobs[i].svg);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
  work();  // this thread too
  for (std::thread& t : threads) t.join();
  // Textures belong to the renderer's thread.
  for (Job& job : jobs) Keep(job.key, job.surface);
}

}  // namespace Quillmark::Platform::Draw
