// CTouchTracker::Update for 1 to 100 contacts moving together across the
// board, laid out ten to a row. The "allocs" counter is the number of heap
// allocations per update; the complexity line fits the time per update to
// the number of contacts (the assignment is cubic at worst).
#include "CTouchTracker.h"

#include "AllocCounter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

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
            contacts.emplace_back(100.0 + 150.0 * (k % 10) + 3.0 * (frame % 200),
                                  200.0 + 150.0 * (k / 10) + 2.0 * (frame % 200), 1, 0, 0);
        ++frame;
    };
    fill();
    tracker.Update(contacts);
    const long before = testkit::AllocationCount();
    for (auto _ : state) {
        fill();
        tracker.Update(contacts);
        benchmark::DoNotOptimize(contacts.data());
    }
    state.SetComplexityN(n);
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(testkit::AllocationCount() - before),
                           benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_TrackerUpdate)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Arg(100)->Complexity();

BENCHMARK_MAIN();
