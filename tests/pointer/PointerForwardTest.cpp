// The forwarded pointer as the companion software receives it: the dual
// records of kinds 0 press, 1 move, 2 release, 3 double click read from a
// real TCP listener, and the "single click" lines of taps that start no
// double click.
#include "CPlexaApp.h"
#include "CompanionListeners.h"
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
    std::string records; // "kind@x,y ..."
    const char* section;
};

// Every record of the stream up to its end as "kind@x,y", checking that each
// one is the driver's own pointer (-1, -1).
std::string ReadAllRecords(testkit::DualListener& companion)
{
    std::vector<unsigned char> bytes = companion.ReadToEnd();
    EXPECT_EQ(0u, bytes.size() % 20) << "a partial record";
    std::string text;
    for (const testkit::DualRecord& v : testkit::DualListener::Records(bytes)) {
        EXPECT_EQ(-1, v[0]);
        EXPECT_EQ(-1, v[1]);
        text += (text.empty() ? "" : " ") + std::to_string(v[2]) + "@" + std::to_string(v[3]) +
                "," + std::to_string(v[4]);
    }
    return text;
}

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

std::string StillRecords(int reports)
{
    std::string text = "1@400,400 0@400,400";
    for (int i = 0; i < reports; ++i)
        text += " 1@400,400";
    return text + " 2@400,400";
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

TEST_P(ForwardTable, SendsRecordsAndSingleClicks)
{
    const ForwardCase& c = GetParam();
    auto mouse = Make(c.section);
    testkit::DualListener companion;
    ASSERT_NE(0, companion.Port());
    ASSERT_TRUE(wxGetApp().OpenDualSock(companion.Port()));
    ASSERT_TRUE(companion.Accept());
    testing::internal::CaptureStdout();
    for (const FwdStep& s : c.steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(s.waitMs));
        mouse->ForwardMouseEvent(s.x, s.y, s.action);
    }
    std::string out = testing::internal::GetCapturedStdout();
    wxGetApp().CloseDualSock();
    EXPECT_EQ(c.records, ReadAllRecords(companion));
    std::string expected;
    for (int i = 0; i < c.singleClicks; ++i)
        expected += "single click\n";
    EXPECT_EQ(expected, out);
    // Nothing of it reaches the X server.
    EXPECT_EQ("", Drain(*mouse));
}

// A tap at (x, y) sends move and press there, the smoothed still report
// (x, y - 1) and the release there: "1@x,y 0@x,y 1@x,y-1 2@x,y-1".
const char* const kTap100 = "1@100,100 0@100,100 1@100,99 2@100,99";

INSTANTIATE_TEST_SUITE_P(
    Pointer, ForwardTable,
    ::testing::Values(
        ForwardCase{"one tap", Tap(0, 100, 100), 1, kTap100, kSlow},
        // The second tap 300 ms after the first, its landing point less than
        // 4 LIMIT_MOVE away, adds a double click where it was released.
        ForwardCase{"two quick taps", Join({Tap(0, 100, 100), Tap(300, 110, 90)}), 1,
                    std::string(kTap100) + " 1@110,90 0@110,90 1@110,89 2@110,89 3@110,90",
                    kSlow},
        // A third quick tap near the second doubles again.
        ForwardCase{"three quick taps",
                    Join({Tap(0, 100, 100), Tap(300, 104, 100), Tap(300, 108, 100)}), 1,
                    std::string(kTap100) +
                        " 1@104,100 0@104,100 1@104,99 2@104,99 3@104,100"
                        " 1@108,100 0@108,100 1@108,99 2@108,99 3@108,100",
                    kSlow},
        ForwardCase{"two slow taps", Join({Tap(0, 100, 100), Tap(600, 100, 100)}), 2,
                    std::string(kTap100) + " " + kTap100, kSlow},
        // 12 pixels apart: no double click, and no single click either.
        ForwardCase{"two quick taps far apart", Join({Tap(0, 100, 100), Tap(300, 112, 100)}),
                    1, std::string(kTap100) + " 1@112,100 0@112,100 1@112,99 2@112,99", kSlow},
        // A press released without a further report is no tap.
        ForwardCase{"bare press", {{0, MOUSE_DOWN, 100, 100}, {0, MOUSE_UP, 100, 100}}, 0,
                    "1@100,100 0@100,100 2@100,100", kSlow},
        ForwardCase{"bare press, then a tap",
                    Join({{{0, MOUSE_DOWN, 100, 100}, {0, MOUSE_UP, 100, 100}},
                          Tap(300, 100, 100)}),
                    1, std::string("1@100,100 0@100,100 2@100,100 ") + kTap100, kSlow},
        // A stroke that leaves its landing point is no tap, even when it
        // ends back there; drags are smoothed 40 % toward each report.
        ForwardCase{"stroke",
                    {{0, MOUSE_DOWN, 100, 100}, {0, MOUSE_DOWN, 150, 100}, {0, MOUSE_UP, 150, 100}},
                    0, "1@100,100 0@100,100 1@120,100 2@120,100", kSlow},
        ForwardCase{"stroke back to its start",
                    {{0, MOUSE_DOWN, 100, 100},
                     {0, MOUSE_DOWN, 101, 100},
                     {0, MOUSE_DOWN, 180, 100},
                     {0, MOUSE_DOWN, 100, 100},
                     {0, MOUSE_UP, 100, 100}},
                    0, "1@100,100 0@100,100 1@100,100 1@132,100 1@119,100 2@119,100", kSlow},
        // Up to twenty still reports make a tap; more is a hold.
        ForwardCase{"twenty still reports", StillPress(20), 1, StillRecords(20), kSlow},
        ForwardCase{"twenty-one still reports", StillPress(21), 0, StillRecords(21), kSlow},
        // A long still press forwards no right click (LIMIT_COUNT 5 here).
        ForwardCase{"long press", StillPress(25), 0, StillRecords(25), kQuick},
        ForwardCase{"click and move", {{0, MOUSE_CLICK, 5, 6}, {0, MOUSE_MOVE, 7, 8}}, 0,
                    "0@5,6 2@5,6 1@7,8", kSlow},
        // A release with nothing pressed, and the actions that do nothing.
        ForwardCase{"idle actions",
                    {{0, MOUSE_UP, 1, 1},
                     {0, MOUSE_RIGHT_CLICK, 1, 1},
                     {0, MOUSE_REPRESS, 1, 1},
                     {0, 6, 1, 1},
                     {0, -3, 1, 1}},
                    0, "", kSlow}));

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
