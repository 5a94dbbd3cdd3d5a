// The Zorv family's decoding and decisions as pure functions: contact
// records, reports of each board, Zorvikan frames over two reports, size
// measures and tool verdicts, user slots, the held start of a measured
// contact, Zorv's split decisions and full-mode tracking.
#include "BoardTypes.h"
#include "ContactRecord.h"
#include "ContactRecordBytes.h"
#include "FullTouch.h"
#include "HeldStart.h"
#include "SplitPlan.h"
#include "ToolVerdict.h"
#include "UserSlots.h"
#include "ZorvReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

TEST(ContactRecord, DecodesLittleEndianFieldsAndFullRange)
{
    Bytes r(10, 0);
    // Arguments after the offset are status, id, x, y, width and height, in that order.
    testkit::PutContactRecord(r, 0, 7, 3, 0x1234, 0xFFFF, 300, 1);
    ContactRecord c = DecodeContactRecord(r.data());
    EXPECT_EQ(c.status, 7);
    EXPECT_EQ(c.id, 3);
    EXPECT_EQ(c.x, 0x1234);
    EXPECT_EQ(c.y, 0xFFFF); // unsigned: never negative
    EXPECT_EQ(c.width, 300);
    EXPECT_EQ(c.height, 1);
    // Size is width plus height: 300 + 1 = 301.
    EXPECT_EQ(c.Size(), 301);
}

TEST(ZorvReport, DecodesTheBoardsRecordsAndRefusesOtherIdsAndLengths)
{
    Bytes r(64, 0);
    r[0] = 0x01;
    for (int i = 0; i < 5; ++i)
        testkit::PutRecord(r, i, 7, i + 1, 100 * (i + 1), 50 * (i + 1), 10, 20);

    ZorvReport out;
    // The board count 4 limits decoding even though five records were written, and a non-Zorvikan
    // report leaves frameCount at -1.
    ASSERT_TRUE(DecodeZorvReport(r.data(), 64, 0x01, 4, out));
    EXPECT_EQ(out.records, 4);
    EXPECT_EQ(out.contact[3].x, 400);
    EXPECT_EQ(out.contact[3].y, 200);
    EXPECT_EQ(out.contact[4].status, 0) << "records beyond the board's count stay empty";
    EXPECT_EQ(out.frameCount, -1);

    ASSERT_TRUE(DecodeZorvReport(r.data(), 64, 0x01, 2, out));
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(out.contact[2].x, 0);

    // Every refused call must leave the output untouched, which the preset 42 shows.
    ZorvReport untouched;
    untouched.records = 42;
    EXPECT_FALSE(DecodeZorvReport(r.data(), 64, 0x0B, 2, untouched)) << "Zorvel's id";
    EXPECT_FALSE(DecodeZorvReport(r.data(), 63, 0x01, 2, untouched)) << "short read";
    EXPECT_FALSE(DecodeZorvReport(r.data(), 16, 0x01, 2, untouched));
    EXPECT_FALSE(DecodeZorvReport(nullptr, 64, 0x01, 2, untouched));
    EXPECT_EQ(untouched.records, 42);
}

TEST(ZorvReport, ZorvikanKeyAndTouchReportsByLength)
{
    // The virtual Zorvikan's own reports: a side key, then the first report
    // of a frame of seven.
    const vusb::BoardType& zorvikan = vusb::Board("zorvikan");
    // A side key is one 16-byte report whose key flag 0xFF marks it as a key.
    std::vector<vusb::Bytes> keys = zorvikan.encodeKey(30000, 500, true);
    ASSERT_EQ(keys.size(), 1u);
    Bytes key = keys[0];
    ASSERT_EQ(key.size(), 16u);
    ZorvReport out;
    ASSERT_TRUE(DecodeZorvikanReport(key.data(), 16, out));
    EXPECT_TRUE(out.IsKeyReport());
    EXPECT_EQ(out.keyFlag, 0xFF);
    EXPECT_EQ(out.contact[0].x, 30000);
    EXPECT_EQ(out.contact[0].y, 500);
    EXPECT_EQ(out.records, 1);

    std::vector<vusb::Contact> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(vusb::Contact{i, 1000 + i, 2000 + i, 30, 40, true});
    // Seven contacts need two reports; the first carries five records and the frame's total of
    // seven.
    std::vector<vusb::Bytes> frame = zorvikan.encodeFrame(seven);
    ASSERT_EQ(frame.size(), 2u);
    Bytes touch = frame[0];
    ASSERT_TRUE(DecodeZorvikanReport(touch.data(), 64, out));
    EXPECT_FALSE(out.IsKeyReport());
    EXPECT_EQ(out.records, 5);
    EXPECT_EQ(out.contact[4].x, 1004);
    EXPECT_EQ(out.frameCount, 7);

    struct Bad {
        const char* name;
        unsigned char id;
        int len;
    } bad[] = {{"Zorvik id", 0x01, 64}, {"length 8", 0x12, 8}, {"length 32", 0x0A, 32}};
    for (const Bad& b : bad) {
        Bytes r(64, 0);
        r[0] = b.id;
        EXPECT_FALSE(DecodeZorvikanReport(r.data(), b.len, out)) << b.name;
    }
}

TEST(ZorvReport, ZorvikanFramePlan)
{
    // Given the report's count and the count remembered from the last first report (-1 for none).
    // Trace for seven: the first report takes 5, does not complete and remembers 7; the second
    // takes 7 - 5 = 2 and completes. A remembered 14 would leave 9, capped at 5. Only a frame that
    // fits one report is measured.
    struct Case {
        const char* name;
        int count, last;
        bool take;
        int records;
        bool completes, measured;
        int lastAfter;
    } cases[] = {
        {"three contacts: one whole frame", 3, -1, true, 3, true, true, 3},
        {"five: still one report", 5, 2, true, 5, true, true, 5},
        {"seven: first five, wait", 7, -1, true, 5, false, false, 7},
        {"second of seven: two", 0, 7, true, 2, true, false, 7},
        {"second before any first: ignored", 0, -1, false, 0, false, false, -1},
        {"second after a frame of three: empty", 0, 3, true, 0, true, false, 3},
        {"second claims more than five: five read", 0, 14, true, 5, true, false, 14},
        {"count 255", 255, 0, true, 5, false, false, 255},
    };
    for (const Case& c : cases) {
        ZorvikanFramePart p = PlanZorvikanFramePart(c.count, c.last);
        EXPECT_EQ(p.take, c.take) << c.name;
        EXPECT_EQ(p.records, c.records) << c.name;
        EXPECT_EQ(p.completes, c.completes) << c.name;
        EXPECT_EQ(p.measured, c.measured) << c.name;
        EXPECT_EQ(p.lastCount, c.lastAfter) << c.name;
    }
}

TEST(ZorvReport, SizeMeasuresOfEachBoard)
{
    ContactRecord c1;
    c1.width = 300;
    c1.height = 200;
    ContactRecord c2;
    c2.width = 100;
    c2.height = 100;
    // Zorvik: contact 2 counts only when its status byte is 1.
    EXPECT_EQ(ZorvikCommonMeasure(c1, c2), 25);
    c2.status = 7;
    EXPECT_EQ(ZorvikCommonMeasure(c1, c2), 25);
    c2.status = 1;
    EXPECT_EQ(ZorvikCommonMeasure(c1, c2), 17); // (500 + 200) / 4 / 10
    EXPECT_EQ(ZorvCommonMeasure(c1), 25);        // 500 / 20
    // 300 by 200 gives a full-mode size of 250, which Zorvik's full measure divides by 10.
    EXPECT_EQ(FullModeSize(c1), 250);
    EXPECT_EQ(ZorvikFullMeasure(250), 25);
    // Zorvel's full measure is 1.5 times the size, truncated: 40 gives 60 and 3 gives 4.
    EXPECT_EQ(ZorvelFullMeasure(40), 60);
    EXPECT_EQ(ZorvelFullMeasure(3), 4); // 4.5 truncated
    ContactRecord huge;
    huge.width = 0xFFFF;
    huge.height = 0xFFFF;
    // Even the largest record, 0xFFFF by 0xFFFF, gives 98302 with no overflow.
    EXPECT_EQ(ZorvelFullMeasure(FullModeSize(huge)), 98302);
}

TEST(ToolVerdict, ThresholdsAndCodes)
{
    struct Case {
        int v, v1, v2;
        ToolKind tool;
        // Below the first threshold is a pen, up to and including the second a mouse, above it an
        // eraser; with both thresholds 0, a value of 0 is a mouse.
        const char* code;
    } cases[] = {
        {19, 20, 60, TOOL_PEN, "pend"},   {20, 20, 60, TOOL_MOUSE, "moue"},
        {60, 20, 60, TOOL_MOUSE, "moue"}, {61, 20, 60, TOOL_ERASER, "earh"},
        {60, 50, 80, TOOL_MOUSE, "moue"}, {0, 0, 0, TOOL_MOUSE, "moue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyTool(c.v, c.v1, c.v2), c.tool) << c.v;
        EXPECT_STREQ(ToolCode(ClassifyTool(c.v, c.v1, c.v2)), c.code) << c.v;
    }
}

TEST(UserSlots, KeepTheirContactFromDownToUpAndFillLowestFirst)
{
    CUserSlots three(3);
    EXPECT_EQ(three.Count(), 3);
    // FindOrFree returns the slot already holding the contact, else the lowest free slot, else -1.
    EXPECT_EQ(three.FindOrFree(10), 0);
    EXPECT_EQ(three.Touch(0, 10), USER_RECORD_DOWN);
    EXPECT_EQ(three.Touch(0, 10), USER_RECORD_MOVE);
    EXPECT_EQ(three.FindOrFree(11), 1);
    three.Touch(1, 11);
    // If the slot is not 2 the contact is stored under -5, so the Find(12) check below fails.
    three.Touch(2, three.FindOrFree(12) == 2 ? 12 : -5);
    EXPECT_EQ(three.FindOrFree(13), -1) << "a fourth user finds no slot";
    EXPECT_EQ(three.Find(12), 2);
    EXPECT_EQ(three.Release(0), USER_RECORD_UP);
    EXPECT_EQ(three.FindOrFree(13), 0) << "the freed lowest slot is taken";
    EXPECT_EQ(three.Touch(0, 13), USER_RECORD_DOWN) << "a new contact starts with a down record";

    CUserSlots nine(9);
    for (int i = 0; i < 9; ++i)
        nine.Touch(nine.FindOrFree(i), i);
    EXPECT_EQ(nine.Find(8), 8);
    EXPECT_EQ(nine.FindOrFree(9), -1);
    // The slot count is clamped: 0 gives 1 slot, and 40 gives MAX_SLOTS.
    EXPECT_EQ(CUserSlots(0).Count(), 1);
    EXPECT_EQ(CUserSlots(40).Count(), static_cast<int>(CUserSlots::MAX_SLOTS));
}

TEST(HeldStart, HoldsTwoReportsThenMeasuresOnceAndPasses)
{
    CHeldStart h;
    // The first two reports are held and stored, the third asks for one measurement and replay,
    // and every later report passes until Reset.
    EXPECT_EQ(h.Next(1, 2), CHeldStart::HELD);
    EXPECT_EQ(h.Next(3, 4), CHeldStart::HELD);
    EXPECT_EQ(h.Next(5, 6), CHeldStart::MEASURE_REPLAY);
    EXPECT_EQ(h.FirstX(), 1);
    EXPECT_EQ(h.FirstY(), 2);
    EXPECT_EQ(h.SecondX(), 3);
    EXPECT_EQ(h.SecondY(), 4);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(h.Next(i, i), CHeldStart::PASS);
    h.Reset();
    EXPECT_EQ(h.Next(7, 8), CHeldStart::HELD);
    EXPECT_EQ(h.FirstX(), 7);
}

// ------------------------------------------------------------ Zorv split mode

namespace {

// Renders a plan as text such as "upR downL(1) -> (1,0)". Only down steps name their source, and
// owners are appended only when the plan sets them.
std::string Describe(const SplitPlan& p)
{
    static const char* const kinds[] = {"upL", "upR", "downL", "downR"};
    static const char* const sources[] = {"(1)", "(2)", "(mid)"};
    std::string s;
    for (int i = 0; i < p.count; ++i) {
        if (!s.empty())
            s += " ";
        s += kinds[p.steps[i].kind];
        if (p.steps[i].kind >= SPLIT_DOWN_LEFT)
            s += sources[p.steps[i].source];
    }
    if (p.setOwners)
        s += " -> (" + std::to_string(p.owner1) + "," + std::to_string(p.owner2) + ")";
    return s;
}

} // namespace

TEST(SplitPlan, DecidesOwnersAroundTheLineAndTheDeadBand)
{
    // Touching and lifted become separate flags; the other status sets neither.
    const int T = 1, L0 = 0, O = 2; // touching, lifted, another status
    struct Case {
        const char* name;
        int s1, s2; // T, L0 or O
        int x1, x2;
        int owner1, owner2;
        const char* plan;
    } cases[] = {
        // M = 960: L = 957, R = 963.
        {"single in the dead band changes nothing", T, L0, 958, 0, 0, 0, ""},
        {"single at R is still in the band", T, L0, 963, 0, 0, 0, ""},
        {"single left of the band: left pointer", T, L0, 950, 0, 0, 0, "upR downL(1) -> (1,0)"},
        {"single right of the band: right pointer", T, L0, 970, 0, 0, 0, "upL downR(1) -> (2,0)"},
        {"contact 2 alone on the left", L0, T, 0, 100, 0, 0, "upR downL(2) -> (0,1)"},
        {"contact 2 alone, right, owner 1 was right", L0, T, 0, 1500, 2, 0,
         "upL upR downR(2) -> (0,2)"},
        {"single crossing left while contact 2 owned the left", T, L0, 100, 0, 0, 1,
         "upR upL downL(1) -> (1,0)"},
        {"two contacts on their own sides", T, T, 100, 1500, 0, 0, "downL(1) downR(2) -> (1,2)"},
        {"hands swapped over the line", T, T, 1500, 100, 1, 2,
         "upL upR downR(1) downL(2) -> (2,1)"},
        {"both right: midpoint drives the right pointer", T, T, 1000, 1500, 1, 2,
         "upL downR(mid) -> (2,2)"},
        {"both left: midpoint drives the left pointer", T, T, 100, 200, 2, 0,
         "upR downL(mid) -> (1,1)"},
        {"one of two in the band", T, T, 958, 1500, 1, 2, ""},
        {"nothing touching releases both", L0, L0, 0, 0, 1, 2, "upL upR -> (0,0)"},
        {"unknown status releases both", O, L0, 100, 0, 1, 0, "upL upR -> (0,0)"},
    };
    for (const Case& c : cases) {
        SplitInput in;
        in.touching1 = c.s1 == T;
        in.touching2 = c.s2 == T;
        in.lifted1 = c.s1 == L0;
        in.lifted2 = c.s2 == L0;
        in.x1 = c.x1;
        in.x2 = c.x2;
        in.owner1 = c.owner1;
        in.owner2 = c.owner2;
        in.mid = 960;
        EXPECT_EQ(Describe(PlanSplit(in)), c.plan) << c.name;
    }
}

TEST(SplitPlan, TheLineIsTheCompanionsOrHalfTheScreen)
{
    // A companion line of 0 or below falls back to half the width; any positive value, even 1, is
    // used as given.
    EXPECT_EQ(SplitMid(-1, 1920), 960);
    EXPECT_EQ(SplitMid(0, 1920), 960);
    EXPECT_EQ(SplitMid(1, 1920), 1);
    EXPECT_EQ(SplitMid(700, 1920), 700);
}

TEST(SplitPlan, OnOneMonitorTheLineIsThatMonitorsMiddle)
{
    const ScreenRect right{1920, 0, 1280, 1024};
    // The monitor spans x 1920 to 3200, so its middle is 1920 + 1280 / 2 = 2560.
    EXPECT_EQ(SplitMid(0, right), 2560) << "the middle of the monitor, not of the screen";
    EXPECT_EQ(SplitMid(-1, ScreenRect{0, 0, 1920, 1080}), 960);
    EXPECT_EQ(SplitMid(2000, right), 2000) << "the companion's line stays as given";
}

// ------------------------------------------------------------ full mode

namespace {

// Clearing after reading means the next frame starts with no contacts.
std::string Act(CFullTouch& f)
{
    std::string s;
    for (int i = 0; i < f.Points(); ++i) {
        FullAction a = f.Act(i);
        if (!s.empty())
            s += " ";
        switch (a.kind) {
        case FullAction::POINTER_DOWN: s += "down"; break;
        case FullAction::POINTER_UP: s += "up"; break;
        case FullAction::USER:
            s += "u" + std::to_string(a.user) + ":" + std::to_string(a.record);
            break;
        case FullAction::SKIP: s += "skip"; break;
        }
    }
    f.Clear();
    return s;
}

std::string Frame(CFullTouch& f, std::initializer_list<std::pair<int, int>> pts)
{
    for (auto p : pts)
        f.Add(p.first, p.second);
    f.Track();
    return Act(f);
}

} // namespace

TEST(FullTouch, PointerIsTheFirstContactAndOthersTakeSlotsUntilTheyLift)
{
    // With these arguments a frame takes at most two contacts and one user slot exists.
    CFullTouch f(1, 2);
    // The first contact drives the pointer; the second becomes user 1, whose record goes 0, 1, 2
    // as it goes down, moves and is released.
    EXPECT_EQ(Frame(f, {{100, 100}, {800, 500}}), "down u1:0");
    EXPECT_EQ(Frame(f, {{102, 100}, {802, 500}}), "down u1:1");
    // The user lifts: its track comes back released.
    EXPECT_EQ(Frame(f, {{104, 100}}), "down u1:2");
    // One slot only: with a user held, a third contact has no slot.
    EXPECT_EQ(Frame(f, {{106, 100}, {900, 900}}), "down u1:0");
    EXPECT_EQ(f.Add(1, 1), true);
    EXPECT_EQ(f.Add(2, 2), true);
    EXPECT_EQ(f.Add(3, 3), false) << "more contacts than the board reports are refused";
    f.Clear();
    // An empty frame lifts the pointer and releases the held user, leaving no mouse contact.
    f.Track();
    EXPECT_EQ(Act(f), "up u1:2");
    EXPECT_EQ(f.MouseId(), -1);
}
