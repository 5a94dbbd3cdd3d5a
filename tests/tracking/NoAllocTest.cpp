// The per-report paths allocate nothing once warmed up: the tracker's update
// and the conversion of a point, counted by the shared allocation counter.
#include "AllocCounter.h"
#include "CConversion.h"
#include "CTouchTracker.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// The counter is the program's operator new: a zero below means no
// allocation, not a counter that is not linked in.
TEST(NoAllocation, TheCounterSeesAnAllocation)
{
    const long before = testkit::AllocationCount();
    auto* p = new std::vector<int>(8);
    EXPECT_GE(testkit::AllocationCount() - before, 2);  // the vector and its elements
    delete p;
}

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
    const long before = testkit::AllocationCount();
    for (int f = 0; f < 240; ++f) {
        frame(f);
        ASSERT_TRUE(tracker.Update(contacts));
    }
    EXPECT_EQ(0, testkit::AllocationCount() - before);
}

TEST(NoAllocation, ConvertOfPointsInsideAndOutsideTheGrid)
{
    testsupport::TempHome home;
    home.Enter();
    std::unique_ptr<CConversionBase> conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    conv->Init();
    const long before = testkit::AllocationCount();
    long sum = 0;
    for (int k = 0; k < 1000; ++k) {
        const ScreenPoint p = conv->Convert(BoardPoint{-5000.0 + 41.0 * k, 40000.0 - 43.0 * k});
        sum += p.x + p.y;
    }
    EXPECT_EQ(0, testkit::AllocationCount() - before);
    EXPECT_NE(0, sum);
}
