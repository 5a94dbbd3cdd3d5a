// The Ludik family's decoding and decisions as pure functions: records and
// the two report layouts, pen-tray codes, press values, frames over several
// reports, the split decisions, Ludax's id following and the members' tool
// rules; and the virtual boards' reports as the driver reads them.
#include "BoardTypes.h"
#include "ContactRecordBytes.h"
#include "FullTouch.h"
#include "LudikReport.h"
#include "LudikTool.h"
#include "SplitPlan.h"
#include "UserSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using testkit::PutRecord;

// Renders a plan as space-separated names. A SPLIT_DOWN_LEFT from P1 followed by a
// SPLIT_DOWN_RIGHT from P2 reads "down1<P1 down2<P2". The tables assume the step kinds and sources
// are numbered from 0 in the order listed.
std::string Steps(const SplitPlan& p)
{
    static const char* const kinds[] = {"up1", "up2", "down1", "down2"};
    static const char* const sources[] = {"<P1", "<P2", "<mid"};
    std::string s;
    // An empty plan (count 0) gives "", which the decision table uses for "no step".
    for (int i = 0; i < p.count; ++i) {
        if (!s.empty())
            s += " ";
        s += kinds[p.steps[i].kind];
        if (p.steps[i].kind == SPLIT_DOWN_LEFT || p.steps[i].kind == SPLIT_DOWN_RIGHT)
            s += sources[p.steps[i].source];
    }
    return s;
}

} // namespace

TEST(LudikReport, RecordsAndBothLayoutsDecode)
{
    Bytes r(64, 0);
    // The arguments are the record index, status, id, x, y and two size values. Record 0 uses
    // 0xFFFF to show that y is read as a full unsigned 16-bit value.
    PutRecord(r, 0, 7, 3, 0x1234, 0xFFFF, 10, 20);
    PutRecord(r, 1, 0, 9, 500, 600, 1, 2);
    PutRecord(r, 5, 7, 6, 700, 800);
    LudikContact c[2];
    // Decodes the first two records of the 64-byte report into c.
    DecodeLudikReport(r.data(), c);
    EXPECT_EQ(c[0].status, 7);
    EXPECT_EQ(c[0].id, 3);
    EXPECT_EQ(c[0].x, 0x1234);
    EXPECT_EQ(c[0].y, 0xFFFF);
    EXPECT_EQ(c[1].status, 0);
    EXPECT_EQ(c[1].id, 9);
    EXPECT_EQ(c[1].y, 600);
    // Records are ten bytes long and start at byte 1, so record i starts at 1 + 10i and record 5
    // covers bytes 51 to 60.
    EXPECT_EQ(LudikRecord(r.data(), 5).x, 700) << "the sixth record ends at byte 60";
    // No record lies past the sixth: byte 61 is the count, not a record.
    r[61] = 7;
    // Indexes 6 and -1 lie outside the six records and read as status 0, even though byte 61 is
    // set.
    EXPECT_EQ(LudikRecord(r.data(), 6).status, 0);
    EXPECT_EQ(LudikRecord(r.data(), -1).status, 0);

    // Ludobrin: id, status, x, y in seven bytes; contact 1 never touches.
    const Bytes b = {0x02, 0x01, 0x34, 0x12, 0x78, 0x56, 0xEE};
    // Set beforehand to show that DecodeLudobrinReport clears contact 1 itself.
    c[1].status = 7;
    // x and y are little-endian: bytes 2 and 3 give 0x1234, bytes 4 and 5 give 0x5678.
    DecodeLudobrinReport(b.data(), c);
    EXPECT_EQ(c[0].id, 2);
    EXPECT_EQ(c[0].status, 1);
    EXPECT_EQ(c[0].x, 0x1234);
    EXPECT_EQ(c[0].y, 0x5678);
    EXPECT_EQ(c[1].status, 0);
}

TEST(LudikReport, PenTrayCodes)
{
    struct Case {
        int status;
        bool eraser;
        const char* code;
    } cases[] = {
        {0x0A, false, "bpen"}, {0x0B, false, "rpen"}, {0x0C, false, "gpen"}, {0x0C, true, "gpen"},
        {0x0D, false, "lpen"}, {0x0D, true, "eare"}, {0x07, false, nullptr}, {0x00, true, nullptr},
        {0x09, false, nullptr}, {0x0E, false, nullptr},
    };
    // Only statuses 0x0A to 0x0D have codes, and the eraser flag changes only 0x0D (to "eare").
    // The statuses just outside that range give nullptr.
    for (const Case& c : cases) {
        const char* code = LudikPenTrayCode(c.status, c.eraser);
        if (c.code)
            EXPECT_STREQ(code, c.code) << c.status;
        else
            EXPECT_EQ(code, nullptr) << c.status;
    }
}

TEST(LudikReport, PressValues)
{
    Bytes r(64, 0);
    PutRecord(r, 0, 7, 1, 100, 100, 30, 11);
    PutRecord(r, 1, 0, 2, 200, 100, 100, 100);
    // The press is half the sum of a touching record's two sizes: (30 + 11) >> 1 = 20. Record 1 is
    // skipped because its status is 0.
    EXPECT_EQ(LudikTouchPress(r.data()), 20) << "record 1 counts only while it touches";
    EXPECT_EQ(LudikRecordPress(r.data()), 20);
    PutRecord(r, 1, 7, 2, 200, 100, 100, 100);
    // With both records touching, all four sizes are summed before halving: (41 + 200) >> 1 = 120.
    EXPECT_EQ(LudikTouchPress(r.data()), (41 + 200) >> 1);
    EXPECT_EQ(LudikRecordPress(r.data()), 20) << "a frame takes record 0 alone";
    PutRecord(r, 0, 7, 1, 100, 100, 0xFFFF, 0xFFFF);
    PutRecord(r, 1, 7, 2, 200, 100, 0xFFFF, 0xFFFF);
    // Four sizes of 0xFFFF sum to 4 × 0xFFFF, and halving gives 131070, which is more than 16 bits
    // can hold.
    EXPECT_EQ(LudikTouchPress(r.data()), 0xFFFF * 2) << "the largest sizes do not overflow";
}

TEST(LudikReport, FramesOverSeveralReports)
{
    struct Step {
        int count;
        int records;
        bool starts;
        bool completes;
        int chunksLeft;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"no contact", {{0, 0, true, true, -1}}},
        {"one report of six", {{6, 6, true, true, -1}}},
        {"seven: six, then one", {{7, 6, true, false, 0}, {7, 1, false, true, -1}}},
        {"twelve: six, six, none", {{12, 6, true, false, 1}, {12, 6, false, false, 0}, {12, 0, false, true, -1}}},
        {"thirteen: six, six, one", {{13, 6, true, false, 1}, {13, 6, false, false, 0}, {13, 1, false, true, -1}}},
        {"a small frame cuts a large one short", {{13, 6, true, false, 1}, {2, 2, true, true, -1}, {8, 6, true, false, 0}}},
        {"a count byte of 255 never asks for more than six records",
         {{255, 6, true, false, 41}}},
        {"a negative count is no contact", {{-3, 0, true, true, -1}}},
    };
    // chunksLeft counts the reports still to come after the next one, and -1 means the frame is
    // complete. A count above six takes count / 6 + 1 reports: twelve takes three, the last
    // carrying none; 255 takes 43, leaving 41 after the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int left = -1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // left comes from the previous report; -1 means no frame is in progress, so this
            // report starts one. A count of six or fewer starts and completes a frame even in the
            // middle of a larger one.
            LudikFramePart part = PlanLudikFramePart(s.count, left);
            EXPECT_EQ(part.records, s.records) << "report " << i;
            EXPECT_EQ(part.startsFrame, s.starts) << "report " << i;
            EXPECT_EQ(part.completes, s.completes) << "report " << i;
            EXPECT_EQ(part.chunksLeft, s.chunksLeft) << "report " << i;
            // Records per report never exceed the limit, even for a count byte of 255.
            EXPECT_LE(part.records, static_cast<int>(LUDIK_MAX_RECORDS));
            left = part.chunksLeft;
        }
    }
}

TEST(LudikReport, VirtualBoardsReportAsTheDriverReads)
{
    std::vector<vusb::Contact> thirteen;
    // Thirteen contacts with ids 1 to 13, which by the rule above need three reports.
    for (int i = 0; i < 13; ++i)
        thirteen.push_back(vusb::Contact{i + 1, 1000 + 100 * i, 2000, 10, 10, true});
    struct Case {
        const char* board;
        int countByte;
        size_t reports;
    } cases[] = {{"ludik16", 61, 3}, {"ludikel", 62, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        std::vector<Bytes> reports = vusb::Board(c.board).encodeFrame(thirteen);
        ASSERT_EQ(reports.size(), c.reports);
        int left = -1, seen = 0;
        for (const Bytes& r : reports) {
            ASSERT_EQ(r.size(), 64u);
            // Every report of the frame repeats the total of 13.
            EXPECT_EQ(r[c.countByte], 13);
            LudikFramePart part = PlanLudikFramePart(r[c.countByte], left);
            for (int i = 0; i < part.records; ++i)
                EXPECT_EQ(LudikRecord(r.data(), i).id, ++seen);
            left = part.chunksLeft;
        }
        EXPECT_EQ(seen, 13);
    }
    // A Ludobrin report is seven bytes long and holds one contact.
    const Bytes b = vusb::Board("ludobrin").encodeFrame({vusb::Contact{1, 300, 400, 0, 0, true}})[0];
    ASSERT_EQ(b.size(), 7u);
    LudikContact c[2];
    DecodeLudobrinReport(b.data(), c);
    EXPECT_EQ(c[0].status, LUDOBRIN_TOUCHING);
    EXPECT_EQ(c[0].x, 300);
    EXPECT_EQ(c[0].y, 400);
    // A Ludax report begins with its report id.
    EXPECT_EQ(vusb::Board("ludax").encodeFrame({vusb::Contact{5, 1, 1, 0, 0, true}})[0][0],
              LUDAX_REPORT_ID);
}

TEST(LudikSplit, DecisionTable)
{
    // M is the split line between the two users, in the units of x1 and x2.
    const int M = 960;
    struct Case {
        int s1, s2;
        int x1, x2;
        const char* steps;
    } cases[] = {
        // Two touching contacts.
        {7, 7, 100, 200, "up1"},
        {7, 7, 960, 960, "up1"},
        {7, 7, 100, 1200, "down1<P1 down2<P2"},
        {7, 7, 960, 961, "down1<P1 down2<P2"},
        {7, 7, 1000, 1200, "up2"},
        {7, 7, 1000, 960, "down1<P1 down2<P2"},
        {7, 7, 1200, 100, "down1<P2 down2<P1"},
        {7, 7, 961, 959, "down1<P2 down2<P1"},
        // Contact 1 alone: a dead band of 9 pixels each side of M.
        {7, 0, 955, 0, ""},
        {7, 0, 951, 0, ""},
        {7, 0, 969, 0, ""},
        {7, 0, 949, 0, "down1<P1 up2"},
        {7, 0, 950, 0, "down1<P1 up2"},
        {7, 0, 970, 0, "up1 down2<P1"},
        {7, 3, 949, 0, "down1<P1"},
        {7, 3, 970, 0, "down2<P1"},
        // Contact 2 alone: no dead band, M is the left user's.
        {0, 7, 0, 960, "down1<P2 up2"},
        {0, 7, 0, 961, "up1 down2<P2"},
        {3, 7, 0, 100, "down1<P2"},
        {3, 7, 0, 1500, "down2<P2"},
        // Nothing touching: released by the side of contact 2's x.
        {0, 0, 0, 0, "up1 up2"},
        {0, 0, 0, 1000, "up1 up2"},
        {0, 3, 0, 100, "up2"},
        {0, 3, 0, 1000, "up1"},
        {3, 0, 0, 100, "up1"},
        {3, 3, 0, 100, ""},
    };
    // Status 7 is touching and 0 is lifted; 3 is neither. In the rows, an x equal to M counts as
    // the left side, as {7, 7, 960, 961} shows. Contact 1 alone does nothing while it lies 951 to
    // 969, i.e. within 9 of M.
    for (const Case& c : cases) {
        SplitInput in{};
        in.touching1 = c.s1 == 7;
        in.touching2 = c.s2 == 7;
        in.lifted1 = c.s1 == 0;
        in.lifted2 = c.s2 == 0;
        in.x1 = c.x1;
        in.x2 = c.x2;
        in.mid = M;
        EXPECT_EQ(Steps(PlanLudikSplit(in)), c.steps)
            << "s1 " << c.s1 << " s2 " << c.s2 << " x1 " << c.x1 << " x2 " << c.x2;
    }
    // An unset split line (0 or -1) gives half the width: 1920 / 2 = 960 and 1366 / 2 = 683. A
    // positive value is kept as it is.
    EXPECT_EQ(SplitMid(0, 1920), 960) << "an unset split line is half the screen";
    EXPECT_EQ(SplitMid(-1, 1366), 683);
    EXPECT_EQ(SplitMid(700, 1920), 700);
}

TEST(LudaxPairing, PointersFollowTheBoardsIds)
{
    struct Case {
        const char* name;
        int a, b, p, q;
        bool swapped, releaseFirst;
        int np, nq;
    } cases[] = {
        {"nothing followed yet", 3, 5, 0, 0, false, false, 3, 5},
        {"new ids", 7, 8, 3, 5, false, false, 7, 8},
        {"same order", 3, 5, 3, 5, false, false, 3, 5},
        {"swapped records", 5, 3, 3, 5, true, false, 3, 5},
        {"pointer 2's contact in record 0", 5, 9, 3, 5, true, false, 9, 5},
        {"pointer 1's contact in record 1", 9, 3, 3, 5, true, false, 3, 9},
        {"pointer 1 stays, a new second", 3, 9, 3, 5, false, false, 3, 9},
        {"only pointer 2 stays", 9, 5, 3, 5, false, true, 9, 5},
    };
    // a and b are the ids in records 0 and 1, and p and q are the ids the two pointers follow.
    // swapped is set whenever a followed id turns up in the other record, e.g. 5, 3 against 3, 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LudaxPairing r = PlanLudaxPairing(c.a, c.b, c.p, c.q);
        EXPECT_EQ(r.swapped, c.swapped);
        EXPECT_EQ(r.releaseFirst, c.releaseFirst);
        EXPECT_EQ(r.p, c.np);
        EXPECT_EQ(r.q, c.nq);
    }
}

TEST(LudikTool, SingleUserScalesOfTheMembers)
{
    struct Case {
        const char* name;
        LudikTouchScale scale;
        int press;
        ToolKind tool;
        int advised;
    } cases[] = {
        // Ludik16 (x 8) with 31 and 93: press 3 a pen, 4..11 the mouse, 12 an eraser.
        {"x8 press 3", TOUCH_TIMES8, 3, TOOL_PEN, 3},
        {"x8 press 4", TOUCH_TIMES8, 4, TOOL_MOUSE, 4},
        {"x8 press 11", TOUCH_TIMES8, 11, TOOL_MOUSE, 11},
        {"x8 press 12", TOUCH_TIMES8, 12, TOOL_ERASER, 12},
        // Ludik (x 10): 31 / 10 rounds to press 3 a pen, 10 an eraser.
        {"x10 press 3", TOUCH_TIMES10, 3, TOOL_PEN, 3},
        {"x10 press 4", TOUCH_TIMES10, 4, TOOL_MOUSE, 4},
        {"x10 press 9", TOUCH_TIMES10, 9, TOOL_MOUSE, 9},
        {"x10 press 10", TOUCH_TIMES10, 10, TOOL_ERASER, 10},
        // Ludikel (tenths): b = 30 a pen, 31..93 the mouse, 94 an eraser;
        // it sends b / 5.
        {"tenths 309", TOUCH_TENTHS, 309, TOOL_PEN, 6},
        {"tenths 310", TOUCH_TENTHS, 310, TOOL_MOUSE, 6},
        {"tenths 939", TOUCH_TENTHS, 939, TOOL_MOUSE, 18},
        {"tenths 940", TOUCH_TENTHS, 940, TOOL_ERASER, 18},
        // Ludax: b = press / 10 is sent, v = b x 5.
        {"ludax 69", TOUCH_LUDAX, 69, TOOL_PEN, 6},
        {"ludax 70", TOUCH_LUDAX, 70, TOOL_MOUSE, 7},
        {"ludax 189", TOUCH_LUDAX, 189, TOOL_MOUSE, 18},
        {"ludax 190", TOUCH_LUDAX, 190, TOOL_ERASER, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The thresholds 31 and 93 are compared with a scaled value. For x8, press 3 gives 24 < 31
        // (pen), 4 gives 32 (mouse) and 12 gives 96 > 93 (eraser). Tenths uses b = press / 10, so
        // 309 gives 30 and 940 gives 94, and advises b / 5. Ludax uses b × 5, so 69 gives 30 and
        // 190 gives 95.
        EXPECT_EQ(LudikTouchTool(c.scale, c.press, 31, 93), c.tool);
        EXPECT_EQ(LudikTouchAdvised(c.scale, c.press), c.advised);
    }
}

TEST(LudikTool, DualUserFrameScales)
{
    struct Case {
        LudikFrameScale scale;
        int press;
        ToolKind tool;
    } cases[] = {
        {FRAME_TIMES8, 3, TOOL_PEN},     {FRAME_TIMES8, 4, TOOL_MOUSE},
        {FRAME_TIMES8, 12, TOOL_ERASER},
        // Ludikel: a pen while 31 > press x 0.07 (press 442), an eraser
        // while 93 < press x 0.1 (press 931).
        {FRAME_LUDIKEL, 442, TOOL_PEN},  {FRAME_LUDIKEL, 443, TOOL_MOUSE},
        {FRAME_LUDIKEL, 930, TOOL_MOUSE}, {FRAME_LUDIKEL, 931, TOOL_ERASER},
        {FRAME_NONE, 1000, TOOL_MOUSE},
    };
    // The boundaries follow from the products: 442 × 0.07 = 30.94 is still a pen and 443 gives
    // 31.01. 930 × 0.1 = 93 is not above 93, while 931 gives 93.1. FRAME_NONE is checked only at
    // press 1000.
    for (const Case& c : cases)
        EXPECT_EQ(LudikFrameTool(c.scale, c.press, 31, 93), c.tool) << c.scale << " " << c.press;
}

TEST(FullTouch, PrimaryIsTheFirstFreeContactWhenTheBoardSaysSo)
{
    // Contact A takes user slot 1 while contact B is the pointer; B lifts.
    // Next frame: A (held by slot 1) comes first in the list, C second.
    for (FullPrimaryRule rule : {PRIMARY_FIRST_ONLY, PRIMARY_FIRST_FREE}) {
        SCOPED_TRACE(rule == PRIMARY_FIRST_ONLY ? "first only" : "first free");
        // Each frame goes Add, Track, Act for each point, then Clear; MouseId and UserId are read
        // between these calls.
        CFullTouch full(3, 10, rule);
        full.Add(1000, 500);
        full.Track();
        // The lone first contact becomes the pointer.
        full.Act(0);
        const int b = full.MouseId();
        ASSERT_GE(b, 0);
        full.Clear();
        full.Add(1000, 500);
        full.Add(200, 200);
        full.Track();
        for (int i = 0; i < full.Points(); ++i)
            full.Act(i);
        full.Clear();
        // In the second frame the contact at 200,200 takes a user slot while the first contact
        // holds the pointer.
        const int a = full.UserId(0);
        ASSERT_GE(a, 0) << "the second contact is user 1";
        // B lifts: the pointer is released.
        full.Add(200, 200);
        full.Track();
        for (int i = 0; i < full.Points(); ++i)
            full.Act(i);
        full.Clear();
        // The pointer's contact is missing from this frame, so the pointer is released.
        ASSERT_EQ(full.MouseId(), -1);
        // A and a new contact C.
        full.Add(200, 200);
        full.Add(1500, 900);
        full.Track();
        // Now the list starts with the user's contact. The two rules differ only in whether the
        // next free contact may take the pointer.
        if (rule == PRIMARY_FIRST_ONLY)
            EXPECT_EQ(full.MouseId(), -1) << "the first contact is a user's: no pointer";
        else
            EXPECT_NE(full.MouseId(), -1) << "the new contact becomes the pointer";
        EXPECT_NE(full.MouseId(), a);
    }
}

TEST(UserSlots, SetCountKeepsTheLowSlotsAndFreesTheRest)
{
    // Ids 10 to 14 fill slots 0 to 4 in order.
    CUserSlots slots(5);
    for (int id = 10; id < 15; ++id)
        slots.Touch(slots.FindOrFree(id), id);
    // Shrinking keeps slots 0 to 2, so id 12 stays in slot 2 and id 14 is dropped.
    slots.SetCount(3);
    EXPECT_EQ(slots.Count(), 3);
    EXPECT_EQ(slots.Find(12), 2);
    EXPECT_EQ(slots.Find(14), -1);
    EXPECT_EQ(slots.FindOrFree(20), -1) << "three slots, all taken";
    slots.SetCount(5);
    // Slots 3 and 4, freed by the shrink, come back empty after growing, and touching a fresh slot
    // reports a down record.
    EXPECT_EQ(slots.FindOrFree(20), 3) << "the freed slots start over";
    EXPECT_EQ(slots.Touch(3, 20), USER_RECORD_DOWN);
    // SetCount clamps to the range 1 to MAX_SLOTS: 99 gives MAX_SLOTS and 0 gives 1.
    slots.SetCount(99);
    EXPECT_EQ(slots.Count(), static_cast<int>(CUserSlots::MAX_SLOTS));
    slots.SetCount(0);
    EXPECT_EQ(slots.Count(), 1);
}
