// The camera board's pen records and split-mode decisions, as tables.
#include "PellRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One row of the decode table: the six ints of a record (x, y and state of each pen) and the kind
// expected.
struct RecordCase {
    const char* name;
    int v[6];
    PellRecordKind kind;
};

TEST(PellRecord, DecodesStatesAndDropsMalformedRecords)
{
    const RecordCase cases[] = {
        {"one pen", {1000, 800, 1, 0, 0, 0}, PELL_RECORD_CONTACTS},
        {"two pens", {1000, 800, 1, 1200, 1000, 1}, PELL_RECORD_CONTACTS},
        {"released", {1000, 800, 2, 0, 0, 0}, PELL_RECORD_CONTACTS},
        {"nothing", {0, 0, 0, 0, 0, 0}, PELL_RECORD_CONTACTS},
        {"board corners", {3200, 2400, 1, 0, 0, 1}, PELL_RECORD_CONTACTS},
        {"front key", {0x08080808, 0x08080808, 8, 0x08080808, 0x08080808, 8}, PELL_RECORD_FRONT},
        {"back key", {0, 0, 9, 0, 0, 9}, PELL_RECORD_BACK},
        {"front wins over back", {0, 0, 9, 0, 0, 8}, PELL_RECORD_FRONT},
        {"unknown state", {1000, 800, 3, 0, 0, 0}, PELL_RECORD_DROPPED},
        {"release marker byte", {1000, 800, 7, 0, 0, 0}, PELL_RECORD_DROPPED},
        {"negative state", {1000, 800, -1, 0, 0, 0}, PELL_RECORD_DROPPED},
        {"x off the board", {3201, 800, 1, 0, 0, 0}, PELL_RECORD_DROPPED},
        {"y below zero", {1000, -1, 1, 0, 0, 0}, PELL_RECORD_DROPPED},
        {"second pen off the board", {1000, 800, 1, 100, 99999, 2}, PELL_RECORD_DROPPED},
        {"position of a pen that is up is not looked at", {-5, 99999, 0, 10, 10, 1},
         PELL_RECORD_CONTACTS},
    };
    for (const RecordCase& c : cases) {
        // Records are 24 bytes copied verbatim from six ints, so the table relies on int being
        // four bytes.
        unsigned char bytes[24];
        std::memcpy(bytes, c.v, sizeof bytes);
        // Outputs are seeded with -7 so a dropped record can be shown to leave them untouched.
        PellContact out[2] = {{-7, -7, -7}, {-7, -7, -7}};
        EXPECT_EQ(c.kind, DecodePellRecord(bytes, sizeof bytes, out)) << c.name;
        if (c.kind == PELL_RECORD_DROPPED) {
            EXPECT_EQ(-7, out[0].x) << c.name << ": a dropped record changes nothing";
            continue;
        }
        EXPECT_EQ(c.v[0], out[0].x) << c.name;
        EXPECT_EQ(c.v[1], out[0].y) << c.name;
        EXPECT_EQ(c.v[2], out[0].state) << c.name;
        EXPECT_EQ(c.v[3], out[1].x) << c.name;
        EXPECT_EQ(c.v[4], out[1].y) << c.name;
        EXPECT_EQ(c.v[5], out[1].state) << c.name;
    }
    // A record one byte short, or a null buffer, is dropped.
    unsigned char shortRecord[23] = {};
    PellContact out[2];
    EXPECT_EQ(PELL_RECORD_DROPPED, DecodePellRecord(shortRecord, 23, out));
    EXPECT_EQ(PELL_RECORD_DROPPED, DecodePellRecord(nullptr, 24, out));
}

// A pen counts as touching only in state 1; with both touching the point is their midpoint, e.g.
// (1001+1200)/2 = 1100.5 and (800+1001)/2 = 900.5, kept as doubles. With none touching the call
// returns false.
TEST(PellRecord, CommonPointIsTheTouchingContactOrTheMidpoint)
{
    struct Case {
        PellContact c[2];
        bool down;
        double x, y;
    } cases[] = {
        {{{1000, 800, 1}, {0, 0, 0}}, true, 1000, 800},
        {{{0, 0, 0}, {1200, 1000, 1}}, true, 1200, 1000},
        {{{1000, 800, 1}, {1200, 1000, 1}}, true, 1100, 900},
        {{{1001, 800, 1}, {1200, 1001, 1}}, true, 1100.5, 900.5},
        {{{1000, 800, 2}, {0, 0, 0}}, false, 0, 0},
        {{{1000, 800, 1}, {1200, 1000, 2}}, true, 1000, 800},
        {{{0, 0, 0}, {0, 0, 0}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        double x = 0, y = 0;
        ASSERT_EQ(c.down, PellCommonPoint(c.c, x, y));
        if (c.down) {
            EXPECT_DOUBLE_EQ(c.x, x);
            EXPECT_DOUBLE_EQ(c.y, y);
        }
    }
}

// With the line at 960, a lone contact at 951, 955, 965 or 969 is in the dead band and yields no
// steps, while 940 takes the local pointer and releases the remote one and 980 does the opposite.
// Up steps carry contact -1.
TEST(PellRecord, SplitPlanGivesEachHalfToItsUser)
{
    const PellStep L0{PELL_LOCAL_DOWN, 0}, L1{PELL_LOCAL_DOWN, 1};
    const PellStep R0{PELL_REMOTE_DOWN, 0}, R1{PELL_REMOTE_DOWN, 1};
    const PellStep LU{PELL_LOCAL_UP, -1}, RU{PELL_REMOTE_UP, -1};
    // With a contact on each side, the left one drives the local pointer and the right one the
    // remote pointer, and a first contact exactly at 960 counts as left. Both left yields only a
    // local release, both right only a remote release.
    struct Case {
        const char* name;
        bool t1;
        int s1;
        bool t2;
        int s2;
        std::vector<PellStep> steps;
    } cases[] = {
        {"lone contact in the dead band", true, 955, false, 0, {}},
        {"lone contact at the band's left edge", true, 951, false, 0, {}},
        {"lone contact left of the band", true, 940, false, 0, {L0, RU}},
        {"lone contact right of the band", true, 980, false, 0, {LU, R0}},
        {"lone contact at the band's right edge", true, 969, false, 0, {}},
        {"left and right", true, 500, true, 1500, {L0, R1}},
        {"right and left", true, 1500, true, 500, {L1, R0}},
        {"both left", true, 500, true, 700, {LU}},
        {"both right", true, 1500, true, 1700, {RU}},
        {"first on the line counts left", true, 960, true, 1500, {L0, R1}},
        {"second on the line", true, 1500, true, 960, {L0, R1}},
        {"only the second, left", false, 0, true, 500, {L1, RU}},
        {"only the second, right", false, 0, true, 1500, {LU, R1}},
        {"only the second, in the band", false, 0, true, 965, {}},
        {"none (converted as the board's corner)", false, 0, false, 0, {LU, RU}},
    };
    // Steps are compared on kind and contact, the two fields the table sets.
    auto same = [](const PellStep& a, const PellStep& b) {
        return a.kind == b.kind && a.contact == b.contact;
    };
    for (const Case& c : cases) {
        const PellSplitPlan plan = PlanPellSplit(c.t1, c.s1, c.t2, c.s2, 960);
        // The count is asserted first, so the loop never indexes past the expected steps.
        ASSERT_EQ(static_cast<int>(c.steps.size()), plan.count) << c.name;
        for (int i = 0; i < plan.count; ++i)
            EXPECT_TRUE(same(c.steps[i], plan.steps[i])) << c.name << " step " << i;
    }
}

} // namespace
