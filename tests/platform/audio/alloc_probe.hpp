// Counts heap allocations made while a probe is alive, on any thread, by replacing the global operator new for
// the whole test binary. Used to prove the render path never allocates and a lying header never makes a big buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tunelet_audio_test {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  int64_t count() const;
  std::size_t largest() const;  // bytes of the biggest single allocation
};

}  // namespace tunelet_audio_test
