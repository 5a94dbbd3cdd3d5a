// The X connection's life and the settings the injector starts from.
#include "CMouseCtrlLinux.h"
#include "PointerFixture.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace pointertest {
namespace {

// The constructor opens the display, so a later OpenDisplay fails and prints nothing. Every
// CloseDisplay call prints its entry line, but only the one that really closes also prints the
// closed line. Once the display is closed, the primitives send nothing. The destructor calls
// CloseDisplay once more.
TEST_F(PointerTest, DisplayOpensOnceAndClosesWithItsLines)
{
    testing::internal::CaptureStdout();
    std::unique_ptr<CMouseCtrlLinux> mouse(new CMouseCtrlLinux("PlexaWorkZorvik"));
    EXPECT_TRUE(mouse->HasDisplay());
    EXPECT_FALSE(mouse->OpenDisplay());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // A move while the display is open reaches the server, which proves the connection is live
    // before it is closed.
    mouse->MoveTo(10, 20);
    EXPECT_EQ("M10,20", Drain(*mouse));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(mouse->CloseDisplay());
    // The second close returns false, and the expected output shows it adds only its entry line.
    EXPECT_FALSE(mouse->CloseDisplay());
    EXPECT_EQ("In CloseDisplay()\n[Server]........display closed!\nIn CloseDisplay()\n",
              testing::internal::GetCapturedStdout());

    // Closed: the primitives send nothing.
    mouse->MouseEvent(30, 40, MOUSE_DOWN);
    mouse->MouseEvent(30, 40, MOUSE_UP);
    // The fence is sent by the recorder, because a closed injector could not send one through
    // itself.
    EXPECT_EQ("", DrainFromOutside());

    // The display is already closed, so destroying prints only the entry line.
    EXPECT_EQ("In CloseDisplay()\n", PrintedByDestroying(mouse));
}

// Destroying with button 1 held closes the display but sends no release.
TEST_F(PointerTest, DestructionClosesTheDisplayWithoutReleasingTheButton)
{
    auto mouse = Make(kSlow);
    mouse->MouseEvent(250, 260, MOUSE_DOWN);
    EXPECT_EQ("M250,260 P1", Drain(*mouse));
    EXPECT_EQ("In CloseDisplay()\n[Server]........display closed!\n", PrintedByDestroying(mouse));
    EXPECT_EQ("", DrainFromOutside());
    // Leave the server's button 1 up for the tests that follow.
    std::unique_ptr<CMouseCtrlBase> other(CreateMouseCtrl(kSlow));
    // The destroyed injector left the server's button 1 down, so a second injector on the same
    // section releases it.
    other->LeftUp();
    EXPECT_EQ("R1", Drain(*other));
}

TEST_F(PointerTest, WithoutDisplayNothingIsSentAndEverythingWorks)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // DISPLAY is unset only while the injector is built. It is restored before any check, so the
    // recorder and later tests still find the server.
    unsetenv("DISPLAY");
    testing::internal::CaptureStdout();
    std::unique_ptr<CMouseCtrlBase> mouse(CreateMouseCtrl(kQuick));
    std::string opened = testing::internal::GetCapturedStdout();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(".....Tavlo Server must be run under in X Window!\n", opened);
    mouse->LoadConstants();

    // Each variant gets a landing, more still reports than kQuick's LIMIT_COUNT of 5, a lift, and
    // every action code from MOUSE_RIGHT_CLICK to one past MOUSE_REPRESS.
    for (int variant = PLAIN; variant <= FILTERED; ++variant) {
        Variant v = static_cast<Variant>(variant);
        Send(*mouse, v, 100, 100, MOUSE_DOWN);
        for (int i = 0; i < 12; ++i) // long enough for a long press
            Send(*mouse, v, 100, 100, MOUSE_DOWN);
        Send(*mouse, v, 0, 0, MOUSE_UP);
        for (int action = MOUSE_RIGHT_CLICK; action <= MOUSE_REPRESS + 1; ++action)
            Send(*mouse, v, 5, 5, action);
    }
    // Without a display the primitives return 0.
    EXPECT_EQ(0, mouse->MoveTo(1, 1));
    EXPECT_EQ(0, mouse->LeftPress());

    EXPECT_EQ("", DrainFromOutside());

    EXPECT_EQ("In CloseDisplay()\n", PrintedByDestroying(mouse));
}

TEST_F(PointerTest, LeftPressPressesLikeLeftDown)
{
    auto mouse = Make(kSlow);
    mouse->LeftPress();
    mouse->LeftUp();
    mouse->LeftDown();
    mouse->LeftUp();
    EXPECT_EQ("P1 R1 P1 R1", Drain(*mouse));
}

// What the settings give, seen through a press at (100, 100), a drag report
// at (200, 100) and still reports at the landing point.
struct ConstantsCase {
    const char* name;
    const char* section;
    // removeFile deletes the fixture settings file before the injector is made, so loading finds
    // no readable file.
    bool removeFile;
    bool shipped;
    const char* firstDrag; // motion of the first drag report
    int longPressAt;       // still report that fires the long press, 0: none in 125
};

// Shows each parameter by its case name in test output.
void PrintTo(const ConstantsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConstantsTable : public PointerTest,
                       public ::testing::WithParamInterface<ConstantsCase> {};

TEST_P(ConstantsTable, LoadsTheWorkTypeSettings)
{
    const ConstantsCase& c = GetParam();
    if (c.removeFile) {
        ASSERT_EQ(0, std::remove(m_home->ConfigPath().c_str()));
    }
    if (c.shipped) {
        m_home.reset(new testsupport::TempHome()); // a copy of the shipped file
        m_home->Enter();
    }
    auto mouse = Make(c.section);
    mouse->MouseEvent(100, 100, MOUSE_DOWN);
    mouse->MouseEvent(200, 100, MOUSE_DOWN);
    // The expected drag motions fit RC1 × new point + RC2 × previous point. With 0.4 and 0.6, x is
    // 0.4×200 + 0.6×100 = 140. With Junk's 0 and 0.6 it is 60 on both axes.
    EXPECT_EQ(std::string("M100,100 P1 ") + c.firstDrag, Drain(*mouse));
    mouse->MouseEvent(0, 0, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));

    mouse->MouseEvent(100, 100, MOUSE_DOWN);
    // One less than longPressAt still reports follow the landing without firing. With kWide's
    // longPressAt of 3 that is 2, and the next report fires. When longPressAt is 0, 125 still
    // reports must not fire.
    int quiet = c.longPressAt ? c.longPressAt - 1 : 125;
    for (int i = 0; i < quiet; ++i)
        mouse->MouseEvent(100, 100, MOUSE_DOWN);
    EXPECT_EQ(std::string::npos, Drain(*mouse).find("P3"));
    if (c.longPressAt) {
        mouse->MouseEvent(100, 100, MOUSE_DOWN);
        // The firing report releases button 1, then presses and releases button 3, at the start of
        // what was drained.
        EXPECT_EQ(0u, Drain(*mouse).find("R1 P3 R3"));
    }
    mouse->MouseEvent(0, 0, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, ConstantsTable,
    ::testing::Values(
        ConstantsCase{"shipped settings", "PlexaWorkZorvik", false, true, "M140,100", 121},
        ConstantsCase{"unreadable file gives the defaults", "PlexaWorkZorvik", true, false, "M140,100",
                      121},
        ConstantsCase{"own section", kWide, false, false, "M150,100", 3},
        // Missing item or attributes: limits 0, factors 0.
        ConstantsCase{"no Constants item", kBare, false, false, "M0,0", 0},
        ConstantsCase{"missing section", "PlexaWorkNowhere", false, false, "M0,0", 0},
        ConstantsCase{"RC2 missing", kPartial, false, false, "M100,50", 0},
        ConstantsCase{"values that are no numbers", kJunk, false, false, "M60,60", 0}));

TEST_F(PointerTest, WideReportsCountAsStillWithinTheirLimit)
{
    auto mouse = Make(kWide); // LIMIT_MOVE 7, LIMIT_COUNT 2
    mouse->MouseEvent(300, 300, MOUSE_DOWN);
    // An offset of 6 on each axis is inside the limit of 7, so these are the first and second
    // still reports; the landing is not counted.
    mouse->MouseEvent(306, 294, MOUSE_DOWN);
    mouse->MouseEvent(294, 306, MOUSE_DOWN);
    mouse->MouseEvent(307, 300, MOUSE_DOWN); // on the limit: moving, count stays 2
    EXPECT_EQ(std::string::npos, Drain(*mouse).find("P3"));
    mouse->MouseEvent(300, 293, MOUSE_DOWN); // on the limit again
    EXPECT_EQ(std::string::npos, Drain(*mouse).find("P3"));
    mouse->MouseEvent(301, 299, MOUSE_DOWN); // third still report
    EXPECT_EQ(0u, Drain(*mouse).find("R1 P3 R3"));
    mouse->MouseEvent(0, 0, MOUSE_UP);
    EXPECT_EQ("R1", Drain(*mouse));
}

} // namespace
} // namespace pointertest
