// The mixer's render side as a small module of its own, run inside the page's audio worklet (web/
// sound-worklet.js): the program's control side sends it commands and, once each, the clips they play; the
// worklet renders every block of the browser's sound from it, on the browser's audio thread, so a busy page
// cannot starve the sound. The same MixRenderer as the window's mix, built without anything else of the program.
//
// The worklet calls these in order on its one thread: a clip's samples are copied into memory from wk_alloc, the
// commands that play it are applied, blocks are rendered, and what finished is read back and posted to the
// program, which frees a clip only once its voices are reported finished here.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/audio/mix_renderer.hpp"

namespace {

using namespace Quillmark::Platform;

// What finished since the worklet last read: at most every voice once, and the latest retired steal.
struct Reports final : MixReports {
  uint32_t finished[2 * kMaxVoices] = {};
  int count = 0;
  uint64_t retired = 0;
  bool retiredChanged = false;
  void Finished(int slot, uint32_t gen) override {
    if (count == kMaxVoices) return;  // cannot happen between two reads: a slot finishes once per Play
    finished[2 * count] = static_cast<uint32_t>(slot);
    finished[2 * count + 1] = gen;
    ++count;
  }
  void Retired(uint64_t seq) override {
    retired = seq;
    retiredChanged = true;
  }
};

// The largest block the worklet asks for: the browser's render quantum is 128 frames; a script processor's
// fallback does not come here.
constexpr int kMaxBlockFrames = 1024;

Reports* reports = nullptr;
MixRenderer* renderer = nullptr;
float* block = nullptr;

MixCommand Command(MixCommand::Kind kind, int slot, uint32_t gen) {
  MixCommand c{};
  c.kind = kind;
  c.slot = static_cast<uint16_t>(slot);
  c.gen = gen;
  return c;
}

}  // namespace

extern "C" {

// Makes the renderer; 0 when memory cannot be had.
__attribute__((export_name("wk_init"))) int wk_init() {
  if (renderer) return 1;
  reports = new (std::nothrow) Reports;
  block = static_cast<float*>(std::malloc(sizeof(float) * 2 * kMaxBlockFrames));
  renderer = reports ? new (std::nothrow) MixRenderer(*reports) : nullptr;
  return renderer && block ? 1 : 0;
}

__attribute__((export_name("wk_alloc"))) void* wk_alloc(int bytes) {
  return bytes > 0 ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
}
__attribute__((export_name("wk_free"))) void wk_free(void* p) { std::free(p); }

// Frames and the steal's sequence come as doubles: JavaScript's numbers, exact far past any clip or run.
__attribute__((export_name("wk_play"))) void wk_play(int slot, uint32_t gen, const int16_t* samples, double frames,
                                                     int channels, float volume, int loop, double stealSeq) {
  if (!renderer || slot < 0 || slot >= kMaxVoices || !samples || (channels != 1 && channels != 2) || frames < 1)
    return;
  MixCommand c = Command(MixCommand::kPlay, slot, gen);
  c.samples = samples;
  c.frames = static_cast<int64_t>(frames);
  c.channels = static_cast<uint8_t>(channels);
  c.volume = volume;
  c.loop = loop != 0;
  c.stealSeq = static_cast<uint64_t>(stealSeq);
  renderer->Apply(c);
}

__attribute__((export_name("wk_volume"))) void wk_volume(int slot, uint32_t gen, float volume) {
  if (!renderer || slot < 0 || slot >= kMaxVoices) return;
  MixCommand c = Command(MixCommand::kSetVolume, slot, gen);
  c.volume = volume;
  renderer->Apply(c);
}

__attribute__((export_name("wk_stop"))) void wk_stop(int slot, uint32_t gen) {
  if (!renderer || slot < 0 || slot >= kMaxVoices) return;
  renderer->Apply(Command(MixCommand::kStop, slot, gen));
}

// Renders `frames` (at most kMaxBlockFrames) interleaved stereo frames and returns where they are.
__attribute__((export_name("wk_render"))) float* wk_render(int frames) {
  if (!renderer) return nullptr;
  if (frames > kMaxBlockFrames) frames = kMaxBlockFrames;
  renderer->Render(block, frames);
  return block;
}

__attribute__((export_name("wk_sounding"))) int wk_sounding() { return renderer && renderer->Sounding() ? 1 : 0; }

// What finished since the last wk_reported: pairs of slot and generation, and the latest retired steal (-1: none
// new).
__attribute__((export_name("wk_finished"))) const uint32_t* wk_finished() {
  return reports ? reports->finished : nullptr;
}
__attribute__((export_name("wk_finished_count"))) int wk_finished_count() { return reports ? reports->count : 0; }
__attribute__((export_name("wk_retired"))) double wk_retired() {
  return reports && reports->retiredChanged ? static_cast<double>(reports->retired) : -1;
}
__attribute__((export_name("wk_reported"))) void wk_reported() {
  if (!reports) return;
  reports->count = 0;
  reports->retiredChanged = false;
}

}  // extern "C"
