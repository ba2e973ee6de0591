// A fixed-capacity single-producer single-consumer ring of trivially copyable items: the one channel from the
// mixer's control side to its render side. Promises: no locks, no allocation after construction, and an item
// pushed before a pop's acquire is seen whole. One thread pushes, one thread pops; either may be the same thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Quillmark::Platform {

template <class T, std::size_t Capacity>
class CommandRing {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

 public:
  CommandRing() : items_(std::make_unique<T[]>(Capacity)) {}
  CommandRing(const CommandRing&) = delete;
  CommandRing& operator=(const CommandRing&) = delete;

  static constexpr std::size_t capacity() { return Capacity; }

  // Producer side.
  std::size_t FreeSpace() {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tailSeen_ >= Capacity) tailSeen_ = tail_.load(std::memory_order_acquire);
    return Capacity - static_cast<std::size_t>(head - tailSeen_);
  }
  bool TryPush(const T& item) {
    if (FreeSpace() == 0) return false;
    const uint64_t head = head_.load(std::memory_order_relaxed);
    items_[head & (Capacity - 1)] = item;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool TryPop(T& item) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == headSeen_) {
      headSeen_ = head_.load(std::memory_order_acquire);
      if (tail == headSeen_) return false;
    }
    item = items_[tail & (Capacity - 1)];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

 private:
  // 64-bit counters never wrap in practice, so full and empty need no spare slot.
  alignas(64) std::atomic<uint64_t> head_{0};
  uint64_t tailSeen_ = 0;  // producer's cached copy of tail_
  alignas(64) std::atomic<uint64_t> tail_{0};
  uint64_t headSeen_ = 0;  // consumer's cached copy of head_
  alignas(64) std::unique_ptr<T[]> items_;
};

}  // namespace Quillmark::Platform
