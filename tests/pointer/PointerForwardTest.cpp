// The forwarded pointer's tap and double-click decisions, seen on the
// console: a tap that starts no double click prints "single click".
#include "PointerFixture.h"

#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

namespace pointertest {
namespace {

struct FwdStep {
    int waitMs; // pause before the step
    int action;
    int x, y;
};

struct ForwardCase {
    const char* name;
    std::vector<FwdStep> steps;
    int singleClicks;
};

void PrintTo(const ForwardCase& c, std::ostream* os)
{
    *os << c.name;
}

// A tap landing at (x, y): press, one still report, release.
std::vector<FwdStep> Tap(int waitMs, int x, int y)
{
    return {{waitMs, MOUSE_DOWN, x, y}, {0, MOUSE_DOWN, x + 1, y - 1}, {0, MOUSE_UP, x, y}};
}

std::vector<FwdStep> Join(std::initializer_list<std::vector<FwdStep>> parts)
{
    std::vector<FwdStep> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<FwdStep> StillPress(int reports)
{
    std::vector<FwdStep> steps = {{0, MOUSE_DOWN, 400, 400}};
    for (int i = 0; i < reports; ++i)
        steps.push_back({0, MOUSE_DOWN, 400, 400});
    steps.push_back({0, MOUSE_UP, 400, 400});
    return steps;
}

class ForwardTable : public PointerTest, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardTable, CountsSingleClicks)
{
    const ForwardCase& c = GetParam();
    auto mouse = Make(kSlow); // LIMIT_MOVE 3: taps within 12 pixels are one place
    testing::internal::CaptureStdout();
    for (const FwdStep& s : c.steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(s.waitMs));
        mouse->ForwardMouseEvent(s.x, s.y, s.action);
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < c.singleClicks; ++i)
        expected += "single click\n";
    EXPECT_EQ(expected, out);
    // Nothing of it reaches the X server.
    EXPECT_EQ("", Drain(*mouse));
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, ForwardTable,
    ::testing::Values(
        ForwardCase{"one tap", Tap(0, 100, 100), 1},
        // The second tap 300 ms after the first, near it, is a double click.
        ForwardCase{"two quick taps", Join({Tap(0, 100, 100), Tap(300, 110, 90)}), 1},
        // A third quick tap near the second doubles again.
        ForwardCase{"three quick taps",
                    Join({Tap(0, 100, 100), Tap(300, 104, 100), Tap(300, 108, 100)}), 1},
        ForwardCase{"two slow taps", Join({Tap(0, 100, 100), Tap(600, 100, 100)}), 2},
        // Far apart: no double click, and no single click either.
        ForwardCase{"two quick taps far apart", Join({Tap(0, 100, 100), Tap(300, 112, 100)}), 1},
        // A press released without a further report is no tap.
        ForwardCase{"bare press", {{0, MOUSE_DOWN, 100, 100}, {0, MOUSE_UP, 100, 100}}, 0},
        ForwardCase{"bare press, then a tap",
                    Join({{{0, MOUSE_DOWN, 100, 100}, {0, MOUSE_UP, 100, 100}},
                          Tap(300, 100, 100)}),
                    1},
        // A stroke that leaves its landing point is no tap, even when it
        // ends back there.
        ForwardCase{"stroke",
                    {{0, MOUSE_DOWN, 100, 100}, {0, MOUSE_DOWN, 150, 100}, {0, MOUSE_UP, 150, 100}},
                    0},
        ForwardCase{"stroke back to its start",
                    {{0, MOUSE_DOWN, 100, 100},
                     {0, MOUSE_DOWN, 101, 100},
                     {0, MOUSE_DOWN, 180, 100},
                     {0, MOUSE_DOWN, 100, 100},
                     {0, MOUSE_UP, 100, 100}},
                    0},
        // Up to twenty still reports make a tap; more is a hold.
        ForwardCase{"twenty still reports", StillPress(20), 1},
        ForwardCase{"twenty-one still reports", StillPress(21), 0},
        // A release with nothing pressed, and the actions that do nothing.
        ForwardCase{"idle actions",
                    {{0, MOUSE_UP, 1, 1},
                     {0, MOUSE_RIGHT_CLICK, 1, 1},
                     {0, MOUSE_REPRESS, 1, 1},
                     {0, 6, 1, 1},
                     {0, -3, 1, 1}},
                    0}));

// The forwarded pointer keeps state of its own: a stroke of the injected
// pointer in between changes nothing on either path.
TEST_F(PointerTest, ForwardedAndInjectedPathsKeepApart)
{
    auto mouse = Make(kSlow);
    mouse->ForwardMouseEvent(700, 700, MOUSE_DOWN);
    mouse->MouseEvent(100, 100, MOUSE_DOWN);
    mouse->ForwardMouseEvent(701, 700, MOUSE_DOWN);
    mouse->MouseEvent(200, 100, MOUSE_DOWN);
    EXPECT_EQ("M100,100 P1 M140,100", Drain(*mouse));
    testing::internal::CaptureStdout();
    mouse->ForwardMouseEvent(701, 700, MOUSE_UP);
    EXPECT_EQ("single click\n", testing::internal::GetCapturedStdout());
    mouse->MouseEvent(200, 100, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

} // namespace
} // namespace pointertest
