// The end-to-end tool's figures: each X motion is matched to the report of
// its pixel, once; reports without a motion of their own are counted, and so
// are motions to pixels of no report; latencies run from each report's
// completion to its motion.
#include "ProcessFigures.h"
#include "Stats.h"
#include "SweepPlan.h"

#include "BoardTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// `count` reports whose screen point is their board point.
SweepPlan Plan(int count)
{
    return MakeSweep(vusb::Board("zorvik"), count,
                     [](int bx, int by) { return std::make_pair(bx, by); });
}

std::pair<int, int> PixelOf(const SweepPlan& plan, int report)
{
    for (const auto& [pixel, owner] : plan.owner)
        if (owner == report)
            return pixel;
    return {-1, -1};
}

SeenMotion At(const SweepPlan& plan, int report, long long ns)
{
    const std::pair<int, int> p = PixelOf(plan, report);
    return {p.first, p.second, ns};
}

} // namespace

TEST(LatencyFigures, SweepGivesEveryReportAPixelOfItsOwn)
{
    const SweepPlan plan = Plan(2000);
    EXPECT_EQ(2000u, plan.reports.size());
    EXPECT_EQ(0, plan.ambiguous);
    std::set<int> owners;
    for (const auto& [pixel, owner] : plan.owner)
        owners.insert(owner);
    EXPECT_EQ(2000u, owners.size());
    EXPECT_FALSE(plan.lift.empty());
    EXPECT_NE(plan.reports.back(), plan.lift);
}

TEST(LatencyFigures, PointsTwoReportsShareAreLeftOut)
{
    // Every board point lands on one of two pixels.
    const SweepPlan plan = MakeSweep(vusb::Board("zorvik"), 10,
                                     [](int bx, int) { return std::make_pair(bx % 2, 0); });
    EXPECT_TRUE(plan.owner.empty());
    EXPECT_EQ(10, plan.ambiguous);
}

TEST(LatencyFigures, MotionsAreMatchedToTheirReports)
{
    const SweepPlan plan = Plan(5);
    const std::vector<long long> sent = {1000, 2000, 3000, 4000, 5000};
    struct Case {
        const char* name;
        std::vector<SeenMotion> seen;
        double medianUs;
        double p99Us;
        int answered;
        int noMotion;
        int other;
    };
    const Case cases[] = {
        {"each report answered after 1, 2, 3, 4, 5 us",
         {At(plan, 0, 2000), At(plan, 1, 4000), At(plan, 2, 6000), At(plan, 3, 8000),
          At(plan, 4, 10000)},
         3, 5, 5, 0, 0},
        // Nearest rank: the median of four is the second.
        {"a report without motion, one motion of no report",
         {At(plan, 0, 2000), {-7, -7, 2500}, At(plan, 2, 6000), At(plan, 3, 8000),
          At(plan, 4, 10000)},
         3, 5, 4, 1, 1},
        {"a second motion to a report's pixel counts once",
         {At(plan, 1, 3000), At(plan, 1, 90000)}, 1, 1, 1, 4, 0},
        {"nothing seen", {}, 0, 0, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFigures f = Summarise(plan, sent, c.seen);
        EXPECT_EQ(5, f.reports);
        EXPECT_DOUBLE_EQ(c.medianUs, f.medianUs);
        EXPECT_DOUBLE_EQ(c.p99Us, f.p99Us);
        EXPECT_EQ(c.answered, f.answered);
        EXPECT_EQ(c.noMotion, f.noMotion);
        EXPECT_EQ(c.other, f.otherMotions);
    }
}

TEST(LatencyFigures, RunsCombineByMedianAndSum)
{
    RunFigures a, b, c;
    a.medianUs = 100, a.p99Us = 900, a.cpuUsPerReport = 10, a.reports = 10, a.noMotion = 1;
    b.medianUs = 300, b.p99Us = 100, b.cpuUsPerReport = 30, b.reports = 10, b.noMotion = 0;
    c.medianUs = 200, c.p99Us = 500, c.cpuUsPerReport = 20, c.reports = 10, c.noMotion = 2;
    const RunFigures all = Combine({a, b, c});
    EXPECT_DOUBLE_EQ(200, all.medianUs);
    EXPECT_DOUBLE_EQ(500, all.p99Us);
    EXPECT_DOUBLE_EQ(20, all.cpuUsPerReport);
    EXPECT_EQ(30, all.reports);
    EXPECT_EQ(3, all.noMotion);
}

// Runs are compared pair by pair: a slow pair of one program says nothing
// of the others, and a pair missing its second figure is left out.
TEST(LatencyFigures, PairsCompareRunByRun)
{
    struct Case {
        const char* what;
        std::vector<double> first, second;
        double median, lowest, highest;
        int atMost, pairs;
    };
    const Case cases[] = {
        {"equal pairs", {100, 200}, {100, 200}, 1.0, 1.0, 1.0, 2, 2},
        {"one slow pair of the second", {100, 100, 100}, {100, 1000, 50}, 1.0, 0.1, 2.0, 2, 3},
        {"first always slower", {300, 300}, {100, 200}, 1.5, 1.5, 3.0, 0, 2},
        {"a zero second is left out", {100, 100}, {0, 50}, 2.0, 2.0, 2.0, 0, 1},
        {"unequal lengths pair up to the shorter", {100, 100, 100}, {200}, 0.5, 0.5, 0.5, 1, 1},
        {"nothing to compare", {}, {}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PairedRatio r = ComparePairs(c.first, c.second);
        EXPECT_DOUBLE_EQ(c.median, r.median);
        EXPECT_DOUBLE_EQ(c.lowest, r.lowest);
        EXPECT_DOUBLE_EQ(c.highest, r.highest);
        EXPECT_EQ(c.atMost, r.atMost);
        EXPECT_EQ(c.pairs, r.pairs);
    }
}

// Thread rows give each thread's own share, busiest first; a thread that
// started between the samples has no share to give.
TEST(LatencyFigures, ThreadRowsBusiestFirst)
{
    ProcessSample before, after;
    before.threads[10] = {"slatewick", "do_sys_poll", 1000000, 5};
    before.threads[11] = {"worker", "futex_wait", 0, 0};
    after.threads[10] = {"slatewick", "do_sys_poll", 3000000, 25};
    after.threads[11] = {"worker", "futex_wait", 8000000, 2};
    after.threads[12] = {"late", "0", 50000000, 9};
    const std::vector<std::string> rows = ThreadFigures(before, after, 2.0);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("11 worker (sleeps in futex_wait): 4.00 ms/s, 1.0 wake-ups/s", rows[0]);
    EXPECT_EQ("10 slatewick (sleeps in do_sys_poll): 1.00 ms/s, 10.0 wake-ups/s", rows[1]);
}
