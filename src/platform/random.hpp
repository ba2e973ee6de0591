// A seedable uniform generator with its own distributions, so a seed gives the same numbers on every library.
#pragma once

#include <cstdint>

namespace Quillmark::Platform {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t Next();  // 64 uniform bits
  // Uniform in [min, max], both ends included.
  float Range(float min, float max);
  // Uniform integer in [min, max); `min` when the range is empty.
  int Range(int min, int max);

 private:
  uint64_t s_[4];
};

}  // namespace Quillmark::Platform
