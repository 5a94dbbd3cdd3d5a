// The per-report paths allocate nothing once warmed up: the tracker's update
// and the conversion of a point. Global allocation is replaced to count it.
#include "CConversion.h"
#include "CTouchTracker.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> g_allocs{0};

} // namespace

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

TEST(NoAllocation, TrackerUpdatesWithMovingLiftingAndNewContacts)
{
    CTouchTracker tracker;
    std::vector<TouchPoint> contacts;
    contacts.reserve(2 * CTouchTracker::MAX_POINTS);
    // Frames cycle through moving contacts, a lift of all, and new ones far away.
    auto frame = [&](int f) {
        contacts.clear();
        const int phase = f % 12;
        if (phase == 10)
            return;
        const int n = phase < 5 ? 4 : 10;
        for (int k = 0; k < n; ++k)
            contacts.emplace_back(100.0 + 150.0 * k + 4.0 * phase + (phase == 11 ? 900 : 0),
                                  300.0 + 3.0 * phase, 1, 0, 0);
    };
    for (int f = 0; f < 12; ++f) {
        frame(f);
        ASSERT_TRUE(tracker.Update(contacts));
    }
    const long before = g_allocs.load();
    for (int f = 0; f < 240; ++f) {
        frame(f);
        ASSERT_TRUE(tracker.Update(contacts));
    }
    EXPECT_EQ(0, g_allocs.load() - before);
}

TEST(NoAllocation, ConvertOfPointsInsideAndOutsideTheGrid)
{
    testsupport::TempHome home;
    home.Enter();
    std::unique_ptr<CConversionBase> conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    conv->Init();
    const long before = g_allocs.load();
    long sum = 0;
    for (int k = 0; k < 1000; ++k) {
        const ScreenPoint p = conv->Convert(BoardPoint{-5000.0 + 41.0 * k, 40000.0 - 43.0 * k});
        sum += p.x + p.y;
    }
    EXPECT_EQ(0, g_allocs.load() - before);
    EXPECT_NE(0, sum);
}
