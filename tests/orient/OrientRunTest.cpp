// The calibration program's pieces apart from its window: where the marks
// are, the progress it shows, the driver's "fin", and its options.
#include "COrientLink.h"
#include "COrientRun.h"
#include "OrientOptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The whole of a single 1920x1080 screen, used as the calibration target in most cases below.
const ScreenRect kWhole{0, 0, 1920, 1080};
// A target that does not start at the origin, so the marks must come out offset by its x and y.
const ScreenRect kRightMonitor{1920, 0, 1280, 1024};

} // namespace

// Marks form a grid whose outer rows and columns sit at 4% and 96% of the target, with fractions
// truncated: on 1920x1080, 0.04*1920 = 76.8 gives x 76 and 0.96*1080 = 1036.8 gives y 1036. The
// expected values put 9 marks in 3 columns of 3, 12 in 4 columns of 3, 20 in 5 columns of 4 and 25
// in 5 of 5, numbered down each column from the left.
TEST(OrientRun, MarksLieAtFourPlusNinetyTwoPercentOfTheTarget)
{
    struct Case {
        int marks;
        ScreenRect target;
        int k;
        int x, y;
    };
    // For 20 marks, mark 5 is column 1, row 1: x = 76.8 + 1766.4/4 = 518.4 and y = 43.2 + 993.6/3
    // = 374.4, giving (518, 374). On the right monitor mark 0 is 1920 + 51.2 and 40.96, giving
    // (1971, 40).
    const std::vector<Case> cases = {
        {4, kWhole, 0, 76, 43},       {4, kWhole, 1, 76, 1036},   {4, kWhole, 2, 1843, 43},
        {4, kWhole, 3, 1843, 1036},   {9, kWhole, 4, 960, 540},   {9, kWhole, 5, 960, 1036},
        {9, kWhole, 8, 1843, 1036},   {12, kWhole, 3, 665, 43},   {12, kWhole, 11, 1843, 1036},
        {20, kWhole, 5, 518, 374},    {20, kWhole, 19, 1843, 1036}, {25, kWhole, 6, 518, 291},
        {25, kWhole, 24, 1843, 1036}, {4, kRightMonitor, 0, 1971, 40},
        {4, kRightMonitor, 3, 3148, 983},
    };
    for (const Case& c : cases) {
        COrientRun run(false, c.marks, c.target);
        EXPECT_EQ(c.marks, run.MarkCount());
        const ScreenPoint p = run.MarkAt(c.k);
        EXPECT_EQ(c.x, p.x) << c.marks << " marks, mark " << c.k;
        EXPECT_EQ(c.y, p.y) << c.marks << " marks, mark " << c.k;
        // The same point relative to the target's top-left corner, so it differs from MarkAt only
        // for an offset target.
        const ScreenPoint in = run.MarkInTarget(c.k);
        EXPECT_EQ(c.x - c.target.x, in.x);
        EXPECT_EQ(c.y - c.target.y, in.y);
    }
}

// The 25 requested marks are ignored and four are shown; their x sits at 1.5% and 98.5% of the
// width (28.8 and 1891.2, truncated) while y keeps the 4% and 96% rows.
TEST(OrientRun, SideKeyRunShowsTheFourStripEndsInCaptureOrder)
{
    COrientRun run(true, 25, kWhole);
    EXPECT_EQ(4, run.MarkCount());
    EXPECT_STREQ("SideKey", run.Topic());
    EXPECT_EQ("4", run.AdviseItem());
    // Top then bottom of the left strip, then top then bottom of the right one, matching the
    // instruction texts checked after Advance.
    const int expected[4][2] = {{28, 43}, {28, 1036}, {1891, 43}, {1891, 1036}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(expected[k][0], run.MarkAt(k).x) << k;
        EXPECT_EQ(expected[k][1], run.MarkAt(k).y) << k;
    }
    EXPECT_NE(std::string::npos, run.InstructionText().find("top end of the left"));
    run.Advance();
    EXPECT_NE(std::string::npos, run.InstructionText().find("bottom end of the left"));
}

// Advance reports false while marks remain and true once the last one is passed; ProgressText
// shows the 1-based Current() over the mark count.
TEST(OrientRun, EachFinAdvancesUntilTheLastMark)
{
    COrientRun run(false, 9, kWhole);
    EXPECT_STREQ("Orient", run.Topic());
    EXPECT_EQ("9", run.AdviseItem());
    EXPECT_EQ("1 of 9", run.ProgressText());
    EXPECT_FALSE(run.Advance());
    EXPECT_FALSE(run.Advance());
    EXPECT_EQ("3 of 9", run.ProgressText());
    EXPECT_EQ(2, run.Current());
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(run.Advance());
    EXPECT_EQ("9 of 9", run.ProgressText());
    // The ninth Advance finishes the run: Current becomes 9, yet progress stays at "9 of 9".
    EXPECT_TRUE(run.Advance());
    EXPECT_TRUE(run.IsDone());
    EXPECT_EQ("The calibration is stored.", run.InstructionText());
    // A late advise changes nothing.
    EXPECT_TRUE(run.Advance());
    EXPECT_EQ(9, run.Current());
    EXPECT_EQ("9 of 9", run.ProgressText());
}

// Only exactly "fin", alone or with a trailing NUL, is accepted; a shorter or longer word, other
// payloads, an empty buffer and a null pointer are not.
TEST(OrientLink, OnlyTheDriversFinAdvancesTheRun)
{
    struct Case {
        std::string bytes;
        bool fin;
    };
    const std::vector<Case> cases = {
        {std::string("fin\0", 4), true}, {"fin", true},
        {std::string("fi\0\0", 4), false}, {std::string("5\0\0\0", 4), false},
        {"finx", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fin, IsFinAdvise(c.bytes.data(), c.bytes.size())) << c.bytes;
    EXPECT_FALSE(IsFinAdvise(nullptr, 4));
}

// Arguments override the values from the settings; idle time has no setting here and defaults to
// 60 seconds.
TEST(OrientOptions, CommandLineOverTheSettings)
{
    OrientSettings settings;
    settings.nPort = 5000;
    settings.nMarks = 9;
    settings.strMonitor = "HDMI-1";
    struct Case {
        std::vector<std::string> args;
        bool sideKeys;
        int marks, idle, port;
        std::string monitor;
        bool error;
    };
    // Both "--name value" and "--name=value" are accepted, and "--monitor=" clears the monitor. A
    // mark count of 7 or -4, a missing value, zero idle, a port of 70000 or with letters, a value
    // on --sidekeys and a positional word are errors.
    const std::vector<Case> cases = {
        {{}, false, 9, 60, 5000, "HDMI-1", false},
        {{"--sidekeys"}, true, 9, 60, 5000, "HDMI-1", false},
        {{"--marks", "25"}, false, 25, 60, 5000, "HDMI-1", false},
        {{"--marks=12", "--idle=5", "--port", "4870", "--monitor=DP-1"}, false, 12, 5, 4870, "DP-1", false},
        {{"--monitor="}, false, 9, 60, 5000, "", false},
        {{"--marks", "7"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"--marks", "-4"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"--marks"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"--idle", "0"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"--port", "70000"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"--port", "12ab"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"--sidekeys=1"}, false, 9, 60, 5000, "HDMI-1", true},
        {{"calibrate"}, false, 9, 60, 5000, "HDMI-1", true},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        const OrientOptions o = ParseOrientOptions(c.args, settings);
        EXPECT_EQ(c.error, !o.strError.empty()) << what << o.strError;
        // On error the other fields are not compared, so their contents are left open.
        if (c.error)
            continue;
        EXPECT_EQ(c.sideKeys, o.bSideKeys) << what;
        EXPECT_EQ(c.marks, o.nMarks) << what;
        EXPECT_EQ(c.idle, o.nIdleSeconds) << what;
        EXPECT_EQ(c.port, o.nPort) << what;
        EXPECT_EQ(c.monitor, o.strMonitor) << what;
    }
}

// Port, monitor name and mark count come from the Global section; a port of 0 or 30 marks falls
// back to 4869 and 4, as does an empty section.
TEST(OrientOptions, SettingsFileGivesPortMarksAndMonitor)
{
    struct Case {
        const char* global;
        int port, marks;
        std::string monitor;
    };
    const std::vector<Case> cases = {
        {"<port num=\"4870\"/><Monitor name=\"HDMI-1\"/><Orient marks=\"20\"/>", 4870, 20, "HDMI-1"},
        {"<port num=\"4869\"/><Monitor name=\"\"/><Orient marks=\"4\"/>", 4869, 4, ""},
        // Values a run cannot use give way to the defaults.
        {"<port num=\"0\"/><Orient marks=\"30\"/>", 4869, 4, ""},
        {"", 4869, 4, ""},
    };
    for (const Case& c : cases) {
        testsupport::TempHome home(std::string("<?xml version=\"1.0\"?><PlexaConfig><Global>") +
                                   c.global + "</Global></PlexaConfig>");
        home.Enter();
        const OrientSettings s = ReadOrientSettings();
        EXPECT_EQ(c.port, s.nPort) << c.global;
        EXPECT_EQ(c.marks, s.nMarks) << c.global;
        EXPECT_EQ(c.monitor, s.strMonitor) << c.global;
    }
}
