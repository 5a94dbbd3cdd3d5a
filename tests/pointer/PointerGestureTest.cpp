// The injected gestures as the X server sees them: press, drag smoothing,
// long press to right click, the single actions, and both filtering
// variants.
#include "PointerFixture.h"

#include <chrono>
#include <ostream>

namespace pointertest {
namespace {

TEST_F(PointerTest, PressThenDragTrailsThePen)
{
    auto mouse = Make(kSlow);
    mouse->MouseEvent(100, 100, MOUSE_DOWN);
    EXPECT_EQ("M100,100 P1", Drain(*mouse));
    // 40 % of the way from the last output to each report, truncated.
    mouse->MouseEvent(200, 100, MOUSE_DOWN);
    EXPECT_EQ("M140,100", Drain(*mouse));
    mouse->MouseEvent(200, 100, MOUSE_DOWN);
    EXPECT_EQ("M164,100", Drain(*mouse));
    mouse->MouseEvent(165, 51, MOUSE_DOWN); // 164.4, 80.4
    EXPECT_EQ("M164,80", Drain(*mouse));
    mouse->MouseEvent(0, 0, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
    // The next contact lands where it touches, unsmoothed.
    mouse->MouseEvent(700, 300, MOUSE_DOWN);
    EXPECT_EQ("M700,300 P1", Drain(*mouse));
    mouse->MouseEvent(0, 0, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

TEST_F(PointerTest, LongPressRightClicksOnceThenMovesWithoutButton)
{
    auto mouse = Make(kQuick); // LIMIT_COUNT 5
    mouse->MouseEvent(500, 500, MOUSE_DOWN);
    EXPECT_EQ("M500,500 P1", Drain(*mouse));
    for (int i = 0; i < 5; ++i)
        mouse->MouseEvent(501, 499, MOUSE_DOWN);
    EXPECT_EQ("M500,499 M500,499 M500,499 M500,499 M500,499", Drain(*mouse));

    auto start = std::chrono::steady_clock::now();
    mouse->MouseEvent(501, 499, MOUSE_DOWN); // the sixth still report
    auto took = std::chrono::steady_clock::now() - start;
    std::vector<XRecordedEvent> events = DrainEvents(*mouse);
    EXPECT_EQ("R1 P3 R3 M500,499", XEventRecorder::Format(events));
    // Two pauses of half a millisecond separate release, press and release.
    EXPECT_GE(took, std::chrono::microseconds(1000));

    // Still reports after the long press never fire it again; the pointer
    // follows with no button held.
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        mouse->MouseEvent(500, 500, MOUSE_DOWN);
        expected += "M500,499 ";
    }
    mouse->MouseEvent(600, 500, MOUSE_DOWN);
    EXPECT_EQ(expected + "M540,499", Drain(*mouse));

    // The button was never pressed again, yet the end of the contact sends a
    // second release of button 1.
    mouse->MouseEvent(600, 500, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

// At which report of a press the long press fires (0: never within 12).
struct LongPressCase {
    Variant variant;
    const char* section;
    int x, y; // every report of the press after landing on (500, 500)
    int firesAt;
};

void PrintTo(const LongPressCase& c, std::ostream* os)
{
    *os << VariantName(c.variant) << " " << c.section << " reports at (" << c.x << ", " << c.y
        << ")";
}

class LongPressTable : public PointerTest,
                       public ::testing::WithParamInterface<LongPressCase> {};

TEST_P(LongPressTable, FiresAtTheExpectedReport)
{
    const LongPressCase& c = GetParam();
    auto mouse = Make(c.section);
    Send(*mouse, c.variant, 500, 500, MOUSE_DOWN);
    Drain(*mouse);
    int firedAt = 0;
    for (int report = 1; report <= 12; ++report) {
        Send(*mouse, c.variant, c.x, c.y, MOUSE_DOWN);
        std::string seen = Drain(*mouse);
        if (seen.find("P3") != std::string::npos) {
            EXPECT_EQ(0, firedAt) << "a second long press at report " << report;
            EXPECT_EQ(0u, seen.find("R1 P3 R3")) << seen;
            if (!firedAt)
                firedAt = report;
        }
    }
    EXPECT_EQ(c.firesAt, firedAt) << VariantName(c.variant) << " in " << c.section;
    Send(*mouse, c.variant, c.x, c.y, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, LongPressTable,
    ::testing::Values(
        // LIMIT_COUNT 5: the sixth still report; strictly inside LIMIT_MOVE 3.
        LongPressCase{PLAIN, kQuick, 502, 498, 6},
        LongPressCase{SMOOTH, kQuick, 502, 498, 6},
        LongPressCase{FILTERED, kQuick, 502, 498, 6},
        // Exactly LIMIT_MOVE away on one axis counts as moving.
        LongPressCase{PLAIN, kQuick, 503, 500, 0},
        LongPressCase{PLAIN, kQuick, 500, 497, 0},
        LongPressCase{SMOOTH, kQuick, 503, 500, 0},
        LongPressCase{FILTERED, kQuick, 500, 503, 0},
        // LIMIT_COUNT 0 disables it, except in the two-stage variant, which
        // fires at the first still report.
        LongPressCase{PLAIN, kNoLong, 500, 500, 0},
        LongPressCase{FILTERED, kNoLong, 500, 500, 0},
        LongPressCase{SMOOTH, kNoLong, 500, 500, 1},
        // Without Constants every report counts as moving.
        LongPressCase{PLAIN, kBare, 500, 500, 0},
        LongPressCase{SMOOTH, kBare, 500, 500, 0}));

// One action given to a fresh object, optionally after a press at (50, 60).
struct ActionCase {
    Variant variant;
    bool pressedFirst;
    int action;
    const char* expected;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << VariantName(c.variant) << (c.pressedFirst ? " pressed" : " up") << " action "
        << c.action;
}

class ActionTable : public PointerTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTable, SendsExactly)
{
    const ActionCase& c = GetParam();
    auto mouse = Make(kSlow);
    if (c.pressedFirst) {
        Send(*mouse, c.variant, 50, 60, MOUSE_DOWN);
        ASSERT_EQ("M50,60 P1", Drain(*mouse));
    }
    Send(*mouse, c.variant, 300, 400, c.action);
    EXPECT_EQ(c.expected, Drain(*mouse)) << VariantName(c.variant) << " action " << c.action;
    Send(*mouse, c.variant, 0, 0, MOUSE_UP);
    EXPECT_EQ(c.pressedFirst ? "R1" : "", Drain(*mouse));
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, ActionTable,
    ::testing::Values(
        // The right click sends its first release even with no button held.
        ActionCase{PLAIN, false, MOUSE_RIGHT_CLICK, "R1 P3 R3"},
        ActionCase{PLAIN, true, MOUSE_RIGHT_CLICK, "R1 P3 R3"},
        ActionCase{SMOOTH, false, MOUSE_RIGHT_CLICK, "R1 P3 R3"},
        ActionCase{FILTERED, false, MOUSE_RIGHT_CLICK, "R1 P3 R3"},
        ActionCase{PLAIN, false, MOUSE_CLICK, "P1 R1"},
        ActionCase{SMOOTH, false, MOUSE_CLICK, "P1 R1"},
        ActionCase{FILTERED, false, MOUSE_CLICK, "P1 R1"},
        ActionCase{PLAIN, false, MOUSE_MOVE, "M300,400"},
        ActionCase{SMOOTH, true, MOUSE_MOVE, "M300,400"},
        ActionCase{FILTERED, false, MOUSE_MOVE, "M300,400"},
        ActionCase{PLAIN, true, MOUSE_REPRESS, "R1 P1"},
        ActionCase{FILTERED, true, MOUSE_REPRESS, "R1 P1"},
        ActionCase{PLAIN, false, MOUSE_REPRESS, ""},
        ActionCase{FILTERED, false, MOUSE_REPRESS, ""},
        ActionCase{SMOOTH, true, MOUSE_REPRESS, ""},
        ActionCase{PLAIN, false, MOUSE_UP, ""},
        ActionCase{PLAIN, false, -1, ""},
        ActionCase{PLAIN, true, 6, ""},
        ActionCase{SMOOTH, true, 6, ""},
        ActionCase{FILTERED, true, 99, ""},
        ActionCase{PLAIN, true, 0x7fffffff, ""}));

TEST_F(PointerTest, TwoStageSmoothingAndItsReset)
{
    auto mouse = Make(kSlow);
    mouse->MouseEventSmooth(100, 100, MOUSE_DOWN);
    EXPECT_EQ("M100,100 P1", Drain(*mouse));
    mouse->MouseEventSmooth(200, 100, MOUSE_DOWN); // first stage starts
    mouse->MouseEventSmooth(200, 100, MOUSE_DOWN); // second stage starts
    mouse->MouseEventSmooth(300, 200, MOUSE_DOWN); // (220, 120), then (210, 110)
    mouse->MouseEventSmooth(300, 200, MOUSE_DOWN); // (236, 136), then (223, 123)
    EXPECT_EQ("M200,100 M200,100 M210,110 M223,123", Drain(*mouse));
    mouse->MouseEventSmooth(300, 200, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
    // The release reset both stages: the next drag starts unsmoothed.
    mouse->MouseEventSmooth(800, 800, MOUSE_DOWN);
    mouse->MouseEventSmooth(900, 700, MOUSE_DOWN);
    EXPECT_EQ("M800,800 P1 M900,700", Drain(*mouse));
    mouse->MouseEventSmooth(900, 700, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

TEST_F(PointerTest, FilteredThreePointSmoothing)
{
    auto mouse = Make(kSlow);
    mouse->MouseEventFiltered(90, 90, MOUSE_DOWN);
    EXPECT_EQ("M90,90 P1", Drain(*mouse));
    mouse->MouseEventFiltered(100, 100, MOUSE_DOWN); // passed straight through
    mouse->MouseEventFiltered(110, 120, MOUSE_DOWN); // first smoothed point as is
    mouse->MouseEventFiltered(120, 130, MOUSE_DOWN); // halfway to the stored one
    mouse->MouseEventFiltered(131, 141, MOUSE_DOWN); // half new, a quarter each of two
    mouse->MouseEventFiltered(140, 150, MOUSE_DOWN);
    EXPECT_EQ("M100,100 M110,120 M115,125 M123,133 M130,140", Drain(*mouse));
    mouse->MouseEventFiltered(140, 150, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
    // After the release the filter starts over.
    mouse->MouseEventFiltered(400, 400, MOUSE_DOWN);
    mouse->MouseEventFiltered(410, 420, MOUSE_DOWN);
    mouse->MouseEventFiltered(430, 440, MOUSE_DOWN);
    EXPECT_EQ("M400,400 P1 M410,420 M430,440", Drain(*mouse));
    mouse->MouseEventFiltered(430, 440, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

TEST_F(PointerTest, FilteredHoldModeMovesOnOneReportInFour)
{
    auto mouse = Make(kSlow);
    mouse->MouseEventFiltered(500, 500, MOUSE_DOWN);
    Drain(*mouse);
    // A pen trembling within a few pixels for 30 reports, then a jump.
    std::string pattern;
    for (int report = 1; report <= 34; ++report) {
        int x = report <= 30 ? 500 + (report % 5) : 600;
        int y = report <= 30 ? 500 - (report % 3) : 500;
        mouse->MouseEventFiltered(x, y, MOUSE_DOWN);
        std::string seen = Drain(*mouse);
        int motions = 0;
        for (char ch : seen)
            motions += ch == 'M';
        EXPECT_EQ(std::string::npos, seen.find('P')) << seen;
        pattern += static_cast<char>('0' + motions);
    }
    // Ten free reports, then the window closes still: hold mode, one move in
    // four; the window closing at report 31 sees the jump and frees it.
    EXPECT_EQ("1111111111" "00010001000100010001" "1111", pattern);
    mouse->MouseEventFiltered(600, 500, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

} // namespace
} // namespace pointertest
