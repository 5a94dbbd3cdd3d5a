// The real driver with a virtual Zorvik board on a real X server (Xvfb), and
// the calibration program it starts from the board's "orient" key: the marks
// drawn where the screen targets are (found in a picture of the screen),
// one held touch per mark, the stored grid, the board on one monitor, and
// the plain refusals without a driver or a board.
#include "DriverWorld.h"
#include "ScreenShot.h"

#include "../sidekeys/SidekeyLayout.h"

#include "BoardTypes.h"
#include "CConfigXML.h"
#include "CPlexaApp.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::BinaryDir;

namespace {

const int kBindMs = 20000;
// Reports of one held touch: more than the 8 the Zorvik drops plus the 20
// it averages (ORIENT_RECV_DATA_SIZE of the shipped settings) plus the one
// that completes the mark.
const int kHoldReports = 34;
// The orient key: key 12 of the first strip of the test layout.
const int kOrientKeyX = 100;
const int kOrientKeyY = 2000 + 12 * 1000;

std::string OrientRunProgram()
{
    return BinaryDir() + "/Source/Orient_Run/Orient_Run";
}

// Where the tests leave their pictures of the screen.
std::string PictureDir()
{
    const std::string dir = BinaryDir() + "/tests/orient/pictures";
    std::system(("mkdir -p " + dir).c_str());
    return dir;
}

bool Reddish(ScreenShot::Rgb p)
{
    return p.r > 170 && p.g < 110 && p.b < 110;
}

void Pace()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
}

int Xrandr(const std::string& args)
{
    return std::system(("xrandr " + args + " >/dev/null 2>&1").c_str());
}

struct Point {
    double x, y;
};

class OrientEndToEnd : public DriverWorld {
protected:
    void SetUp() override
    {
        DriverWorld::SetUp();
        ASSERT_TRUE(sidekeytest::WriteKeys(m_home.ConfigPath(), "PlexaWorkZorvik", sidekeytest::kLayout, 1));
        ASSERT_EQ(0, symlink(OrientRunProgram().c_str(), (m_home.Path() + "/Orient_Run").c_str()));
    }

    // The driver runs the program with these options (through a script of
    // that name in its home).
    void OrientRunWith(const std::string& options)
    {
        const std::string path = m_home.Path() + "/Orient_Run";
        ASSERT_EQ(0, unlink(path.c_str()));
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fprintf(f, "#!/bin/sh\nexec '%s' %s\n", OrientRunProgram().c_str(), options.c_str());
        std::fclose(f);
        ASSERT_EQ(0, chmod(path.c_str(), 0755));
    }

    void SetGlobal(const char* item, const char* attr, const char* value)
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(m_home.ConfigPath().c_str()));
        ASSERT_TRUE(cfg.WriteAttr("Global", item, attr, value));
        ASSERT_TRUE(cfg.Save());
        cfg.Close();
    }

    void StartWithBoard()
    {
        m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
        ASSERT_TRUE(StartDriver());
        ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs)) << m_driver.Output();
    }

    void Tap(int x, int y, int reports = 5)
    {
        m_board->Down(x, y);
        for (int i = 1; i < reports; ++i) {
            Pace();
            m_board->Move(x, y);
        }
        Pace();
        m_board->Up();
        Pace();
    }

    // The board's orient key runs the calibration program; it tells the
    // driver's console what it calibrates.
    void StartCalibrationFromTheKey(const std::string& announce)
    {
        Tap(kOrientKeyX, kOrientKeyY);
        ASSERT_TRUE(m_driver.WaitForOutput(announce, 10000)) << m_driver.Output();
    }

    // Waits until the highlighted mark is drawn at (x, y); the last picture
    // stays in m_shot.
    void ExpectHighlightAt(int x, int y)
    {
        double cx = -1, cy = -1;
        const bool seen = WaitUntil(10000, [&] {
            return m_shot.Grab() && m_shot.Centroid(Reddish, cx, cy) && std::fabs(cx - x) <= 1.0 &&
                   std::fabs(cy - y) <= 1.0;
        });
        EXPECT_TRUE(seen) << "highlight at " << cx << "," << cy << ", expected " << x << "," << y;
    }

    // One held touch at (bx, by) whose report n is at (bx + n, by + n); the
    // point the driver stores for it: the 20 reports after the first 8,
    // less the smallest and largest of each axis, averaged.
    Point HoldMark(int bx, int by)
    {
        m_board->Down(bx, by);
        for (int n = 1; n < kHoldReports; ++n) {
            Pace();
            m_board->Move(bx + n, by + n);
        }
        Pace();
        m_board->Up();
        double sx = 0;
        for (int n = 9; n <= 26; ++n)
            sx += n;
        return {bx + sx / 18, by + sx / 18};
    }

    Point StoredDot(int k)
    {
        const std::string text = ReadConfigAttr(m_home.ConfigPath(), "PlexaWorkZorvik", "coordinate",
                                                ("dot" + std::to_string(k)).c_str());
        Point p{-1, -1};
        std::sscanf(text.c_str(), "(%lf,%lf)", &p.x, &p.y);
        return p;
    }

    // The stored calibration: the grid and the side-key positions.
    std::string Calibration()
    {
        std::string text = Coordinate("dotNum");
        for (int k = 0; k < 25; ++k)
            text += " " + Coordinate(("dot" + std::to_string(k)).c_str());
        for (int k = 0; k < 28; ++k)
            text += " " + ReadConfigAttr(m_home.ConfigPath(), "PlexaWorkZorvik", "HOTKEY",
                                         ("key" + std::to_string(k)).c_str());
        return text;
    }

    std::string Coordinate(const char* attr)
    {
        return ReadConfigAttr(m_home.ConfigPath(), "PlexaWorkZorvik", "coordinate", attr);
    }

    // Esc, typed where the calibration window is (without a window manager
    // the key goes to the window under the pointer).
    void PressEscape(int x, int y)
    {
        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, dpy);
        XTestFakeMotionEvent(dpy, -1, x, y, 0);
        const KeyCode esc = XKeysymToKeycode(dpy, XK_Escape);
        XTestFakeKeyEvent(dpy, esc, True, 0);
        XTestFakeKeyEvent(dpy, esc, False, 0);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }

    // A touch moves the X pointer to (x, y).
    void ExpectTouchLandsAt(int bx, int by, int x, int y)
    {
        m_recorder.CollectFor(100);
        bool found = false;
        m_board->Down(bx, by);
        m_recorder.CollectUntil(x, y, 5000, &found);
        EXPECT_TRUE(found) << "no motion to " << x << "," << y << "\n" << m_driver.Output();
        Pace();
        m_board->Up();
        m_recorder.CollectFor(300);
    }

    vusb::VirtualBoard* m_board = nullptr;
    ScreenShot m_shot;
};

} // namespace

TEST_F(OrientEndToEnd, TheOrientKeyCalibratesNineMarksAndTheNewGridIsUsed)
{
    SetGlobal("Orient", "marks", "9");
    StartWithBoard();
    StartCalibrationFromTheKey("Orient_Run: Orient with 9 marks on 1920x1080+0+0");
    // Without a monitor setting the driver says nothing of monitors.
    EXPECT_EQ(0, m_driver.CountInOutput("Monitor"));

    // Nine marks, three columns of three, at 4 % + 92 % * i / 2 of the screen.
    const int xs[3] = {76, 960, 1843};
    const int ys[3] = {43, 540, 1036};
    // The board sees the marks somewhat inside its own range.
    const int bxs[3] = {2000, 16000, 30000};
    const int bys[3] = {1500, 16000, 30500};
    ExpectHighlightAt(xs[0], ys[0]);
    m_shot.SavePng(PictureDir() + "/orient-first-mark.png");

    Point stored[9];
    for (int k = 0; k < 9; ++k) {
        ExpectHighlightAt(xs[k / 3], ys[k % 3]);
        if (k == 2)
            m_shot.SavePng(PictureDir() + "/orient-3-of-9.png");
        stored[k] = HoldMark(bxs[k / 3], bys[k % 3]);
        const std::string captured = "Orient_Run: mark " + std::to_string(k + 1) + " of 9 captured";
        ASSERT_TRUE(m_driver.WaitForOutput(captured, 5000)) << m_driver.Output();
    }
    ASSERT_TRUE(m_driver.WaitForOutput("Orient_Run: The calibration is stored.", 5000));

    // The grid is the trimmed means, column by column.
    ASSERT_TRUE(WaitUntil(5000, [&] { return Coordinate("dotNum") == "9"; }));
    for (int k = 0; k < 9; ++k) {
        const Point p = StoredDot(k);
        EXPECT_NEAR(stored[k].x, p.x, 1e-6) << "dot " << k;
        EXPECT_NEAR(stored[k].y, p.y, 1e-6) << "dot " << k;
    }

    // Back in normal work (the worker reloads its conversion at the end of
    // its pause), a touch lands where the new grid maps it.
    ASSERT_TRUE(m_driver.WaitForOutput("**Quendor**m_DotNum>>9", 10000, 2)) << m_driver.Output();
    std::unique_ptr<CConversionBase> conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    conv->Init();
    ASSERT_EQ(9, conv->GetDotNum());
    const ScreenPoint expected = conv->Convert(BoardPoint{9000, 24000});
    ExpectTouchLandsAt(9000, 24000, expected.x, expected.y);
    // And not where the shipped grid would have put it.
    const ScreenPoint old = m_conv->Convert(BoardPoint{9000, 24000});
    EXPECT_TRUE(old.x != expected.x || old.y != expected.y);
}

TEST_F(OrientEndToEnd, EscapeMidRunKeepsTheOldGrid)
{
    StartWithBoard();
    const std::string before = Calibration();
    StartCalibrationFromTheKey("Orient_Run: Orient with 4 marks on 1920x1080+0+0");
    ExpectHighlightAt(76, 43);
    HoldMark(2000, 1500);
    ASSERT_TRUE(m_driver.WaitForOutput("Orient_Run: mark 1 of 4 captured", 5000)) << m_driver.Output();
    ExpectHighlightAt(76, 1036);

    PressEscape(960, 540);
    ASSERT_TRUE(m_driver.WaitForOutput("Orient_Run: Calibration cancelled; the old calibration stays.", 5000))
        << m_driver.Output();
    // The program ends after showing that for a moment.
    EXPECT_TRUE(WaitUntil(8000, [] { return FindProcessByName("Orient_Run", true) == -1; }));

    EXPECT_EQ(before, Calibration());
    // The driver works as before: the touch lands where the old grid maps it.
    const ScreenPoint p = m_conv->Convert(BoardPoint{8000, 8000});
    ExpectTouchLandsAt(8000, 8000, p.x, p.y);
}

TEST_F(OrientEndToEnd, NoTouchForTheIdleTimeKeepsTheOldGrid)
{
    OrientRunWith("--idle 2");
    StartWithBoard();
    const std::string before = Calibration();
    StartCalibrationFromTheKey("Orient_Run: Orient with 4 marks on 1920x1080+0+0");
    ExpectHighlightAt(76, 43);
    ASSERT_TRUE(m_driver.WaitForOutput(
        "Orient_Run: No touch for 2 seconds: calibration cancelled; the old calibration stays.", 6000))
        << m_driver.Output();
    EXPECT_EQ(before, Calibration());
    const ScreenPoint p = m_conv->Convert(BoardPoint{8000, 8000});
    ExpectTouchLandsAt(8000, 8000, p.x, p.y);
}

TEST_F(OrientEndToEnd, SideKeyRunStoresTwoStripsOfFourteenKeys)
{
    OrientRunWith("--sidekeys");
    StartWithBoard();
    StartCalibrationFromTheKey("Orient_Run: SideKey with 4 marks on 1920x1080+0+0");
    // The strip ends near the left and right edges, top end first.
    const int xs[4] = {28, 28, 1891, 1891};
    const int ys[4] = {43, 1036, 43, 1036};
    // Where the board sees them: strips at x 300 and 32400, from y 1000 to
    // 27000 (a step of 2000 between neighbouring keys).
    const int bxs[4] = {300, 300, 32400, 32400};
    const int bys[4] = {1000, 27000, 1000, 27000};
    Point ends[4];
    for (int k = 0; k < 4; ++k) {
        ExpectHighlightAt(xs[k], ys[k]);
        if (k == 1)
            m_shot.SavePng(PictureDir() + "/orient-sidekeys.png");
        ends[k] = HoldMark(bxs[k], bys[k]);
        ASSERT_TRUE(m_driver.WaitForOutput("Orient_Run: mark " + std::to_string(k + 1) + " of 4 captured",
                                           5000))
            << m_driver.Output();
    }
    ASSERT_TRUE(m_driver.WaitForOutput("Orient_Run: The side keys are stored.", 5000));
    for (int i = 0; i < 14; ++i) {
        for (int strip = 0; strip < 2; ++strip) {
            const Point a = ends[2 * strip], b = ends[2 * strip + 1];
            const std::string key = "key" + std::to_string(14 * strip + i);
            Point p{-1, -1};
            ASSERT_TRUE(WaitUntil(5000, [&] {
                const std::string text =
                    ReadConfigAttr(m_home.ConfigPath(), "PlexaWorkZorvik", "HOTKEY", key.c_str());
                return std::sscanf(text.c_str(), "(%lf,%lf)", &p.x, &p.y) == 2 &&
                       std::fabs(p.y - (a.y + (b.y - a.y) * i / 13)) < 1e-3;
            })) << key;
            EXPECT_NEAR(a.x + (b.x - a.x) * i / 13, p.x, 1e-3) << key;
        }
    }
    // The screen calibration is untouched.
    EXPECT_EQ("(1000.000000,500.000000)", Coordinate("dot0"));
}

TEST_F(OrientEndToEnd, WithoutADriverOrABoardItSaysSoAndEndsWithStatusOne)
{
    struct Case {
        bool driver;
        const char* message;
    };
    const Case cases[] = {
        {false, "Orient_Run: The Slatewick driver is not running: nothing to calibrate."},
        {true, "Orient_Run: No board is connected to the Slatewick driver: nothing to calibrate."},
    };
    for (const Case& c : cases) {
        if (c.driver) {
            ASSERT_TRUE(StartDriver());
            ASSERT_TRUE(testkit::WaitListening(4869, 10000));
        }
        testkit::DriverProcess orient;
        const std::string tag = c.driver ? "orient-no-board" : "orient-no-driver";
        ASSERT_TRUE(orient.Start(m_home.Path(), m_home.Path() + "/" + tag + ".out",
                                 m_home.Path() + "/" + tag + ".err", OrientRunProgram()));
        // The notice closes by itself.
        ASSERT_TRUE(orient.WaitExit(20000));
        EXPECT_TRUE(orient.ExitedNormally());
        EXPECT_EQ(1, orient.ExitCode());
        const std::string err = testsupport::ReadFile(m_home.Path() + "/" + tag + ".err");
        EXPECT_NE(std::string::npos, err.find(c.message)) << err;
    }
}

namespace {

// Two monitors side by side on the one Xvfb screen; the board is mounted on
// the right one.
class OrientOnMonitor : public OrientEndToEnd {
protected:
    void SetUp() override
    {
        OrientEndToEnd::SetUp();
        ASSERT_EQ(0, Xrandr("--setmonitor SLW-LEFT 960/254x1080/286+0+0 none"));
        ASSERT_EQ(0, Xrandr("--setmonitor SLW-RIGHT 960/254x1080/286+960+0 none"));
        SetGlobal("Monitor", "name", "SLW-RIGHT");
    }
    void TearDown() override
    {
        Xrandr("--delmonitor SLW-LEFT");
        Xrandr("--delmonitor SLW-RIGHT");
        OrientEndToEnd::TearDown();
    }
};

} // namespace

TEST_F(OrientOnMonitor, TouchesAndMarksStayOnTheBoardsMonitorUntilItGoes)
{
    StartWithBoard();
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**Monitor SLW-RIGHT: the board maps to 960x1080+960+0", 5000))
        << m_driver.Output();

    // The centre of the board (of the shipped grid) is the middle of the
    // right monitor: (960 + 479.5, 539.5), halves rounded down.
    ExpectTouchLandsAt(16500, 16250, 1439, 539);

    // The marks are drawn inside the monitor: the first at 4 % of it.
    StartCalibrationFromTheKey("Orient_Run: Orient with 4 marks on 960x1080+960+0");
    ExpectHighlightAt(960 + 38, 43);
    int leftRed = 0;
    double cx = 0, cy = 0;
    m_shot.Centroid(Reddish, 0, 0, 960, 1080, cx, cy, &leftRed);
    EXPECT_EQ(0, leftRed);
    m_shot.SavePng(PictureDir() + "/orient-on-monitor.png");
    PressEscape(1440, 540);
    ASSERT_TRUE(m_driver.WaitForOutput("Orient_Run: Calibration cancelled", 5000)) << m_driver.Output();

    // The monitor goes (and the screen changes): the whole screen again.
    ASSERT_EQ(0, Xrandr("--delmonitor SLW-RIGHT"));
    Xrandr("--output screen --off");
    ASSERT_EQ(0, Xrandr("--output screen --auto"));
    ASSERT_TRUE(m_driver.WaitForOutput(
        "**ZQLog**Monitor SLW-RIGHT is not connected: the board maps to the whole screen 1920x1080", 5000))
        << m_driver.Output();
    ExpectTouchLandsAt(16500, 16250, 959, 539);
}
