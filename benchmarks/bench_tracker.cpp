// CTouchTracker::Update for a few contacts moving together across the board.
// The "allocs" counter is the number of heap allocations per update.
#include "CTouchTracker.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> g_allocs{0};

void BM_TrackerUpdate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CTouchTracker tracker;
    std::vector<TouchPoint> contacts;
    contacts.reserve(2 * CTouchTracker::MAX_POINTS);
    int frame = 0;
    auto fill = [&] {
        contacts.clear();
        for (int k = 0; k < n; ++k)
            contacts.emplace_back(100.0 + 150.0 * k + 3.0 * (frame % 200),
                                  200.0 + 2.0 * (frame % 200), 1, 0, 0);
        ++frame;
    };
    fill();
    tracker.Update(contacts);
    const long before = g_allocs.load();
    for (auto _ : state) {
        fill();
        tracker.Update(contacts);
        benchmark::DoNotOptimize(contacts.data());
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                           benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_TrackerUpdate)->Arg(2)->Arg(4)->Arg(10);

// Global allocation is replaced to count it. GCC takes the free() of the
// replacement delete for a mismatch with the replaced new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
#pragma GCC diagnostic pop

BENCHMARK_MAIN();
