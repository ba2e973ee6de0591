// What an inspector drawer pays per field and per button: finding a field's annotation list in the registry, and
// calling a method by name. Neither may allocate; the program counts every allocation to show it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <utility>

#include "app/platform_helper.hpp"
#include "kit/fairlens/fairlens.hpp"
#include "kit/fairlens/reflection.hpp"

namespace {

std::atomic<long> allocations{0};

// Every allocation the program makes is counted. Kept out of line, so the compiler sees no new paired with free.
[[gnu::noinline]] void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Quillmark::Kit::Fairlens;

// Allocations per iteration of the timed loop, as a counter beside the time.
class AllocationCount {
 public:
  explicit AllocationCount(benchmark::State& state) : state_(state), start_(allocations.load()) {}
  ~AllocationCount() {
    state_.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations.load() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long start_;
};

// The last field of the holder, so the lookup walks every field before it.
void BM_FieldAnnotations(benchmark::State& state) {
  const TypeInfo* warm = Registry::Of<PlatformHelper>();
  benchmark::DoNotOptimize(warm);
  AllocationCount count(state);
  for (auto _ : state) {
    const FieldInfo* field = Registry::Of<PlatformHelper>()->FindField("unusedEnd");
    const AttributeList& list = field->annotations;
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_FieldAnnotations);

void BM_InvokeMethod(benchmark::State& state) {
  PlatformHelper helper;
  Quillmark::Platform::Component& target = helper;
  Core::Fairlens::CallMethods::InvokeMethod(target, "UpdatePlayerSettings");  // builds the registration
  AllocationCount count(state);
  for (auto _ : state) {
    Core::Fairlens::CallMethods::InvokeMethod(target, "UpdatePlayerSettings");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InvokeMethod);

// A missing method writes its log line; shown for comparison, with the log kept in memory.
void BM_InvokeMissingMethod(benchmark::State& state) {
  PlatformHelper helper;
  std::ostringstream log;
  std::ostream* const saved = std::exchange(Core::Fairlens::CallMethods::log, &log);
  AllocationCount count(state);
  for (auto _ : state) {
    Core::Fairlens::CallMethods::InvokeMethod(helper, "Polish");
    log.str({});
  }
  Core::Fairlens::CallMethods::log = saved;
}
BENCHMARK(BM_InvokeMissingMethod);

}  // namespace

BENCHMARK_MAIN();
