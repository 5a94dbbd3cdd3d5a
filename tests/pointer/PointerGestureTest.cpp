// The injected gestures as the X server sees them: press, drag smoothing,
// long press to right click, the single actions, and both filtering
// variants.
#include "PointerFixture.h"

#include <array>
#include <chrono>
#include <ostream>
#include <vector>

namespace pointertest {
namespace {

// Reports through one variant with kSlow's settings; what the server received
// is drained after each batch.
struct DragBatch {
    std::vector<std::array<int, 3>> reports; // x, y, action
    const char* drained;
};

struct DragCase {
    const char* what;
    Variant variant;
    std::vector<DragBatch> batches;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << VariantName(c.variant) << ": " << c.what; }

class DragTable : public PointerTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTable, DrainsWhatEachBatchSent)
{
    const DragCase& c = GetParam();
    auto mouse = Make(kSlow);
    for (size_t i = 0; i < c.batches.size(); ++i) {
        for (const std::array<int, 3>& r : c.batches[i].reports)
            Send(*mouse, c.variant, r[0], r[1], r[2]);
        EXPECT_EQ(c.batches[i].drained, Drain(*mouse)) << "batch " << i;
    }
}

const int D = MOUSE_DOWN;
const int U = MOUSE_UP;

INSTANTIATE_TEST_SUITE_P(
    Pointer, DragTable,
    ::testing::Values(
        DragCase{"a press, then a drag trailing the pen",
                 PLAIN,
                 {{{{100, 100, D}}, "M100,100 P1"},
                  // 40 % of the way from the last output to each report, truncated.
                  {{{200, 100, D}}, "M140,100"},
                  {{{200, 100, D}}, "M164,100"},
                  {{{165, 51, D}}, "M164,80"}, // 164.4, 80.4
                  {{{0, 0, U}}, "R1"},
                  // The next contact lands where it touches, unsmoothed.
                  {{{700, 300, D}}, "M700,300 P1"},
                  {{{0, 0, U}}, "R1"}}},
        DragCase{"two-stage smoothing, reset by the release",
                 SMOOTH,
                 {{{{100, 100, D}}, "M100,100 P1"},
                  {{{200, 100, D},  // first stage starts
                    {200, 100, D},  // second stage starts
                    {300, 200, D},  // (220, 120), then (210, 110)
                    {300, 200, D}}, // (236, 136), then (223, 123)
                   "M200,100 M200,100 M210,110 M223,123"},
                  {{{300, 200, U}}, "R1"},
                  // The release reset both stages: the next drag starts unsmoothed.
                  {{{800, 800, D}, {900, 700, D}}, "M800,800 P1 M900,700"},
                  {{{900, 700, U}}, "R1"}}},
        DragCase{"three-point filtering, started over after the release",
                 FILTERED,
                 {{{{90, 90, D}}, "M90,90 P1"},
                  {{{100, 100, D},  // passed straight through
                    {110, 120, D},  // first smoothed point as is
                    {120, 130, D},  // halfway to the stored one
                    {131, 141, D},  // half new, a quarter each of two
                    {140, 150, D}},
                   "M100,100 M110,120 M115,125 M123,133 M130,140"},
                  {{{140, 150, U}}, "R1"},
                  // After the release the filter starts over.
                  {{{400, 400, D}, {410, 420, D}, {430, 440, D}}, "M400,400 P1 M410,420 M430,440"},
                  {{{430, 440, U}}, "R1"}}}));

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
