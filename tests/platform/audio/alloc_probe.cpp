/*
 * Replaces the global operator new and delete so that allocations can be counted while a probe is
 * alive. Each new form goes through Allocate or AllocateAligned, which report the size to Note
 * before taking the memory from the C heap. Note updates atomic counters shared by all threads and
 * all probes, and constructing a probe sets them back to zero.
 */
#include "alloc_probe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tunelet_audio_test {
namespace {

std::atomic<int> gProbes{0};
std::atomic<int64_t> gCount{0};
std::atomic<std::size_t> gLargest{0};

// Runs inside operator new, so it must not allocate, or it would call itself.
void Note(std::size_t size) {
  if (gProbes.load(std::memory_order_relaxed) == 0) return;
  gCount.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = gLargest.load(std::memory_order_relaxed);
  // A failed exchange reloads seen. With size 300 and seen 100, another thread storing 500 ends
  // the loop.
  while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

void* Allocate(std::size_t size) {
  Note(size);
  // malloc(0) may return null, which would look like exhaustion here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Note(size);
  const auto a = static_cast<std::size_t>(align);
  // Rounds up to a multiple of the alignment: 100 bytes at 64 become 128, and 0 bytes become 64.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a + (size == 0 ? a : 0))) return p;
  throw std::bad_alloc();
}

}  // namespace

AllocationProbe::AllocationProbe() {
  gCount = 0;
  gLargest = 0;
  gProbes.fetch_add(1);
}
AllocationProbe::~AllocationProbe() { gProbes.fetch_sub(1); }
int64_t AllocationProbe::count() const { return gCount.load(); }
std::size_t AllocationProbe::largest() const { return gLargest.load(); }

}  // namespace tunelet_audio_test

using tunelet_audio_test::Allocate;
using tunelet_audio_test::AllocateAligned;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
// An exception leaving a noexcept function would end the program, so failure becomes null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
