// Draws a scene with an SDL renderer: every shown graphic in draw-list order, pictures rasterised from their SVG
// at the exact pixel size they cover (so never blurry), texts in Andika (DejaVu Sans when it is missing).
// Rasterised pictures and texts are kept while they are drawn: one texture per picture and pixel size, let go of
// once no frame has drawn it for a while (Evict), so re-layouts, ads and passing status lines leave nothing behind.
// The pictures a frame lacks are rasterised side by side on worker threads and made textures on this thread.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/draw/damage.hpp"
#include "platform/draw/picture_cache.hpp"
#include "platform/layout.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform::Draw {

// Behind and around the layout: the backdrop's own colour, so the letterbox reads as part of the picture.
inline constexpr SDL_Color kBackgroundColor{255, 236, 222, 255};

class Painter {
 public:
  Painter(SDL_Renderer* renderer, std::filesystem::path assetsRoot);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // A frame: what is drawn between BeginFrame and EndFrame is recorded, and EndFrame draws only where it differs
  // from the last frame (Damaged), over what the target still holds; the first frame, and every one on a target
  // that keeps nothing between frames, is drawn whole. DrawScene outside a frame is a frame of its own.
  void BeginFrame();
  void EndFrame();
  // Where the last frame drew, in the target's pixels (one rectangle of all of it when it was drawn whole); empty
  // when nothing changed.
  const std::vector<SDL_Rect>& Damaged() const { return damage_.rects; }
  bool DamagedWhole() const { return damage_.whole; }
  // The next frame is drawn whole (the window was exposed, or the target's pixels are not the last frame's).
  void DrawWholeNext() { drawWhole_ = true; }
  // Whether the target keeps its pixels from frame to frame, so a frame may draw only what changed: the software
  // renderer's do; a GPU's back buffer does not. Off draws every frame whole.
  void SetDamageDrawing(bool on);
  bool damageDrawing() const { return damageDrawing_; }
  // The format the target's pixels are in, for the layer kept under a moving part (the window's own when the
  // renderer has one).
  void SetTargetFormat(Uint32 format) { targetFormat_ = format; }
  // Whether a layer of what lies beneath the moving part is kept now.
  bool layerKept() const { return layer_ != nullptr; }

  // Clears the whole target, then draws the backdrop and the scene through `layout`. `underDialogs`, when given,
  // runs between the scene's own layers and the dialogs' (Canvas::kMaxSortOrder): what the caller draws around
  // the scene there (the banner's strip) stays under a dialog's dimming, which covers the whole window.
  void DrawScene(const Scene& scene, const LayoutTransform& layout, const std::function<void()>& underDialogs = {});
  // A picture by resource path (without extension) stretched over `dst`, or with `keepAspect` as large as fits
  // and centred in it; false when there is none. It is rasterised at `size` when given (both above 0), else at
  // the size of `dst`.
  bool DrawPicture(const std::string& resourcePath, const SDL_Rect& dst, Color tint = {}, bool keepAspect = false,
                   SDL_Point size = {});
  // Text centred in `dst`, shrunk to fit its width; with `wrap`, broken into centred lines at its width instead.
  void DrawText(const std::string& text, float pixelSize, Color color, const SDL_Rect& dst, float opacity = 1,
                bool wrap = false);
  // The stand-in for a picture the assets lack: a rounded tile of `tint` with a faint outline, as rasterised at
  // w x h, over `dst`.
  void DrawSwatch(Color tint, const SDL_Rect& dst, int w, int h);
  // A plain rectangle in `color`.
  void FillRect(const SDL_Rect& dst, Color color);
  // Forgets every rasterised picture and text.
  void DropCaches();
  // Lets go of every texture (and font size) that none of the last `keepDraws` scenes drawn used; 1 keeps only
  // what the last one showed. Returns how many went.
  size_t Evict(uint64_t keepDraws);
  // Keeps rasterised pictures in `folder` between runs and reads them from there (PictureCache); empty: none.
  // What it lacks is read from `shipped`, the pictures rasterised when the app was built, when given. With
  // `standIns`, a picture shipped at none of the sizes a frame wants is drawn from the nearest size shipped,
  // stretched, and rasterised at its own size in the next frame drawn: a first frame at once on any screen.
  void UsePictureCache(std::filesystem::path folder, std::filesystem::path shipped = {}, bool standIns = false);
  // Whether the last frame drawn showed a stand-in: the next one, drawn at once, shows the pictures' own rasters.
  bool ShowsStandIns() const { return standInsShown_; }
  // How many threads rasterise a frame's missing pictures (1: this one alone); 0 restores the default.
  void SetRasterWorkers(unsigned workers);
  // What the kept textures hold, in bytes (4 a pixel), and how many there are.
  size_t TextureBytes() const;
  size_t TextureCount() const;

  // A signature of what DrawScene would show: equal signatures draw equal pixels, so a frame that leaves it
  // unchanged needs no redraw.
  static uint64_t Signature(const Scene& scene, const LayoutTransform& layout);

 private:
  using PictureKey = std::tuple<std::string, int, int>;  // resource path (or swatch name), pixel size
  struct Cached {
    SDL_Texture* texture = nullptr;  // null: no such picture
    int w = 0, h = 0;
    uint64_t drawn = 0;    // the scene draw that last used it
    bool standIn = false;  // the art at another size, until it is rasterised at this one
    // Every pixel the same (a dimming veil): kept as one pixel and drawn as a fill of it.
    bool uniform = false;
    SDL_Color colour{};
  };
  struct Rasterised;

  SDL_Texture* Picture(const std::string& resourcePath, int w, int h, bool keepAspect = false);
  // The size a picture kept at its own shape takes in w x h (w x h itself for one stretched or without a shape).
  void Fitted(const std::string& resourcePath, int& w, int& h);
  const std::string* SvgText(const std::string& resourcePath);
  // Rasterises, on worker threads, every picture the scene's draw list shows that is not kept yet.
  void Prepare(const Scene& scene, const LayoutTransform& layout, int outputW, int outputH);
  // The size a picture covering w x h is rasterised at: smaller for a soft one on a dense screen.
  void RasterSize(const std::string& resourcePath, int& w, int& h) const;
  int BackdropShrink() const;
  // Takes the surface: a texture of it, opaque pictures without alpha.
  SDL_Texture* Keep(const PictureKey& key, SDL_Surface* surface);
  SDL_Texture* MakeTexture(SDL_Surface* surface);
  SDL_Texture* KeepTexture(const PictureKey& key, SDL_Texture* texture, int w, int h, bool standIn = false);
  // The picture rasterised from `svg` at w x h as an earlier run kept it, or null.
  SDL_Texture* FromPictureCache(const std::string& svg, int w, int h);
  // With stand-ins on, the art of `svg` shipped at the size nearest to w x h, which comes back in gotW x gotH;
  // else or when none is shipped, null.
  SDL_Texture* StandIn(const std::string& svg, int w, int h, int& gotW, int& gotH);
  // A texture filled by `read`, which hands its Into the raster's format and size; null when it reads nothing.
  SDL_Texture* ReadTexture(const std::function<bool(const PictureCache::SizedInto&)>& read);
  // A fresh raster in the format its texture will have, kept for later runs; any thread.
  SDL_Surface* Finished(SDL_Surface* raster, const std::string& svg) const;
  static void SetBlend(SDL_Texture* t, Uint8 alpha);
  // A rounded tile of `tint` rasterised at w x h with corners of `radius`.
  // The colours down a tile's middle column and along its middle row: every row of its top and bottom edges,
  // and every column of its sides, is one of them all along.
  struct SwatchLines {
    std::vector<SDL_Color> column, row;
  };
  SDL_Texture* Swatch(Color tint, int w, int h, int radius, const SwatchLines** lines = nullptr);
  // An edge piece of a tile drawn as fills of its lines' runs of one colour; false when it is
  // stretched across its lines (a flourish) and must be copied.
  bool FillLines(const std::vector<SDL_Color>& line, int from, int to, const SDL_Rect& dst, bool acrossRows);
  void FillPixel(const SDL_Rect& dst, SDL_Color color, uint64_t key, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  // Whether a software texture's pixels are all one colour; it is then replaced by one of a single pixel.
  bool MakeUniform(Cached& entry);
  const Cached* lastPicture_ = nullptr;  // what the last Picture call found or made

  TTF_Font* Font(int pixelSize);
  // Draws `op` now, or records it while a frame is: `key` names what it shows (picture or text and size).
  void Emit(DrawOp op, uint64_t key);
  // A moving opaque picture drawn stretched (a soft panel sliding on a dense screen) is copied from a texture
  // stretched once to its size, not stretched again every frame; `op` is changed to copy that.
  void StretchOnce(DrawOp& op);
  void Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_Rect& dst, uint64_t key);
  void Replay(const DrawOp& op);
  // The backdrop stretched over the whole target once, so a frame drawn in parts copies it pixel for pixel.
  SDL_Texture* WholeBackdrop(int w, int h);
  bool WholeBackdropReady(int w, int h) const {
    return wholeBackdrop_ && wholeBackdropW_ == w && wholeBackdropH_ == h && wholeBackdropOf_ == roles_.backdrop;
  }
  // Keeps, or lets go of, the layer of the ops beneath the first that changed while a part moves over them.
  void KeepLayer(size_t ops, int w, int h);
  void DropLayer();
  uint64_t PrefixSignature(size_t count) const;
  void DrawImage(const Image& image, const SDL_Rect& dst, SDL_Point size, float opacity);

  SDL_Renderer* renderer_;
  std::filesystem::path root_;
  std::filesystem::path fontFile_;
  bool ttfReady_ = false;
  bool software_ = false;                         // SDL's software renderer: textures are plain memory
  Uint32 opaqueFormat_ = SDL_PIXELFORMAT_RGB888;  // what opaque pictures are kept in
  float density_ = 1;                             // window pixels to a layout pixel, of the last scene drawn
  PictureRoles roles_;                            // the last scene drawn's backdrop and soft pictures
  PictureCache cache_{{}};
  bool standIns_ = false;       // a missing picture may be drawn from another size of it for a frame
  bool standInsShown_ = false;  // the last frame prepared showed one
  uint64_t draws_ = 0;          // scenes drawn so far
  unsigned rasterWorkers_ = 0;
  std::map<PictureKey, Cached> pictures_;
  std::map<std::string, std::string> svgTexts_;  // each picture's file, read once; empty: none
  std::map<std::string, float> aspects_;         // each picture's own width / height; 0: none known
  std::map<std::tuple<std::string, int, uint32_t, int>, Cached> texts_;  // wrap width, or -1
  struct KeptFont {
    TTF_Font* font = nullptr;
    uint64_t drawn = 0;
  };
  std::map<int, KeptFont> fonts_;

  // The frame being recorded and the last one drawn.
  bool recording_ = false;
  bool damageDrawing_ = false;
  bool drawWhole_ = true;
  Uint32 targetFormat_ = SDL_PIXELFORMAT_ARGB8888;
  uint64_t owner_ = 0;  // the graphic whose ops are being recorded (0: the caller's own draws)
  uint32_t piece_ = 0;  // which of its ops
  std::vector<DrawOp> ops_, lastOps_;
  Damage damage_;
  DamageScratch scratch_;
  SDL_Rect lastScreen_{};
  // What lies beneath a part that moves frame after frame (a panel sliding, a dialog fading), drawn once.
  SDL_Texture* layer_ = nullptr;
  size_t layerOps_ = 0;          // how many of the frame's first ops it holds
  uint64_t layerSignature_ = 0;  // of those ops, to tell it still holds what they show
  int layerUnused_ = 0;          // frames since it was last used
  bool lastBroad_ = false;       // the last frame drew again a broad part of the screen
  size_t lastFirstChanged_ = 0;  // and the first of its ops that changed
  std::map<std::tuple<uint64_t, int, int>, Cached> stretched_;
  std::map<PictureKey, SwatchLines> swatchLines_;  // by the picture's look and the size
  SDL_Texture* wholeBackdrop_ = nullptr;
  int wholeBackdropW_ = 0, wholeBackdropH_ = 0;
  std::string wholeBackdropOf_;
};

// Hands the memory the allocator keeps free back to the system (glibc; elsewhere nothing), after an eviction.
void ReturnFreedMemory();
// Grows the heap by `bytes` and touches every page of it, then frees it, for the textures of a first frame to
// come: the allocator keeps what is freed in the heap (KeepFreedClipPagesInTheHeap), so they are made in memory
// already mapped instead of faulting it in page by page on the drawing thread. Any thread, meant for one of its
// own while the window opens; at most just under the size from which the allocator maps a block apart (and
// unmaps it when freed). Nothing without glibc.
void WarmHeapFor(size_t bytes);

SDL_Rect PixelRect(const Rect& r);

}  // namespace Quillmark::Platform::Draw
