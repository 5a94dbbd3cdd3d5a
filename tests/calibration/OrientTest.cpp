// Calibration capture against small settings files.
#include "COrientProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using testsupport::TempHome;

namespace {

// A section for each of the two skips, with the given samples per mark.
std::string OrientXml(const std::string& recvSize)
{
    // An empty size leaves the Constants element out altogether, so the process has to fall back
    // to its own default; the test of samples per mark expects 3 in that case.
    std::string constants =
        recvSize.empty() ? "" : "<Constants ORIENT_RECV_DATA_SIZE=\"" + recvSize + "\"/>";
    // Both sections get the same empty coordinate and HOTKEY items, so any attribute found there
    // later was written by a run.
    std::string body = constants + "<coordinate/><HOTKEY/>";
    // The Ludo section is a copy of the Zorvik one, so a test can check that a Zorvik run writes
    // into its own section only.
    return "<?xml version=\"1.0\"?>\n<PlexaConfig><PlexaWorkZorvik>" + body +
           "</PlexaWorkZorvik><PlexaWorkLudo>" + body + "</PlexaWorkLudo></PlexaConfig>\n";
}

// Feeds `count` reports of one touch at (x, y); returns the 1-based number
// of the report that completed a mark, or 0.
int Touch(COrientProcess& orient, int count, int x, int y, bool* runDone = nullptr)
{
    // Stays 0 when no mark completes within the reports fed.
    int completed = 0;
    for (int n = 1; n <= count; ++n) {
        const int before = orient.GetCurDot();
        const bool done = orient.AddSample(x, y);
        // Set when any report ends the whole run, not just a mark; it is never cleared here, so
        // the caller passes in a fresh false.
        if (runDone && done)
            *runDone = true;
        // Only the first change of the mark count is recorded, so reports that are ignored after a
        // mark cannot move the result.
        if (orient.GetCurDot() != before && completed == 0)
            completed = n;
    }
    return completed;
}

// One complete mark: a touch long enough, then the pen lifts.
bool Mark(COrientProcess& orient, int x, int y)
{
    bool done = false;
    // The skip reports are dropped, then GetRecvSize samples are taken, and one more report
    // completes the mark: with skip 8 and 20 samples that is 8 + 20 + 1 = 29 reports.
    Touch(orient, orient.GetSkip() + orient.GetRecvSize() + 1, x, y, &done);
    // Lifting the pen is what lets the next mark be taken; without it the following reports would
    // be ignored.
    orient.ResetPoint();
    return done;
}

// Attributes of <section><item> in the settings file, by name.
std::map<std::string, std::string> Attributes(const TempHome& home, const char* section,
                                              const char* item)
{
    std::map<std::string, std::string> attrs;
    tinyxml2::XMLDocument doc;
    // A missing or unparsable file gives an empty map, the same result as a section or item that
    // is not there.
    if (doc.LoadFile(home.ConfigPath().c_str()) != tinyxml2::XML_SUCCESS)
        return attrs;
    const tinyxml2::XMLElement* e = doc.RootElement()->FirstChildElement(section);
    // A missing section leaves e null, so the loop below does not run and the map stays empty.
    e = e ? e->FirstChildElement(item) : nullptr;
    for (const tinyxml2::XMLAttribute* a = e ? e->FirstAttribute() : nullptr; a; a = a->Next())
        attrs[a->Name()] = a->Value();
    return attrs;
}

std::string Pair(double x, double y)
{
    char buf[64];
    // Expectations are compared as strings, so they use the six-decimal %f form: Pair(1000, 500)
    // gives (1000.000000,500.000000), and the file must hold the same text.
    std::snprintf(buf, sizeof buf, "(%f,%f)", x, y);
    return buf;
}

// A home whose Zorvik section takes 20 samples a mark, entered, and a
// calibration process of that section.
class OrientRun : public ::testing::Test {
protected:
    void SetUp() override { m_home.Enter(); }

    // Members are built in declaration order and both before SetUp enters the home; the 29-report
    // marks in the tests below show that the 20 samples still take effect.
    TempHome m_home{OrientXml("20")};
    COrientProcess m_orient{"PlexaWorkZorvik"};
};

} // namespace

TEST(OrientProcess, MarkCompletesAfterTheSkipAndTheSamples)
{
    struct Case {
        const char* workType;
        const char* recvSize;
        int skip;
        int completingReport;
    };
    // The completing report is skip + samples + 1: 8 + 20 + 1 = 29 for Zorvik, 12 + 20 + 1 = 33
    // for Ludo, and 8 + 5 + 1 = 14 with five samples.
    const Case cases[] = {
        {"PlexaWorkZorvik", "20", 8, 29},
        {"PlexaWorkLudo", "20", 12, 33},
        {"PlexaWorkZorvik", "5", 8, 14},
    };
    for (const Case& c : cases) {
        TempHome home(OrientXml(c.recvSize));
        home.Enter();
        COrientProcess orient(c.workType);
        EXPECT_EQ(c.skip, orient.GetSkip()) << c.workType;
        ASSERT_TRUE(orient.Start(2, 1));
        EXPECT_EQ(c.completingReport, Touch(orient, 60, 500, 600)) << c.workType << " " << c.recvSize;
        // Sixty reports still give only one mark, because reports after a mark are ignored until
        // the pen lifts.
        EXPECT_EQ(1, orient.GetCurDot());
    }
}

TEST_F(OrientRun, TrimmedMeanDropsTheSmallestAndLargestOfEachAxis)
{
    ASSERT_TRUE(m_orient.Start(2, 1));
    // The eight skip reports at 30000 must not reach the mean, or x and y would come out far above
    // the expected values.
    for (int n = 0; n < 8; ++n) // dropped reports
        m_orient.AddSample(30000, 30000);
    for (int k = 0; k < 20; ++k) {
        // x runs 100..119 out of order; y is 500 but for one high and one low outlier
        const int x = 100 + (k * 7) % 20;
        // Since 7 and 20 share no factor, (k * 7) % 20 hits each of 0..19 once, so x takes
        // 100..119 once each; dropping 100 and 119 leaves 101..118, whose mean is 109.5. The y
        // outliers 9999 and 0 are dropped the same way, which leaves 500.
        const int y = k == 3 ? 9999 : k == 11 ? 0 : 500;
        EXPECT_FALSE(m_orient.AddSample(x, y));
    }
    // Twenty samples alone do not complete the mark; the count moves on the next report.
    EXPECT_EQ(0, m_orient.GetCurDot());
    EXPECT_FALSE(m_orient.AddSample(30000, 30000)); // the completing report is not a sample
    ASSERT_EQ(1, m_orient.GetCurDot());
    EXPECT_DOUBLE_EQ(109.5, m_orient.GetDotX(0));
    EXPECT_DOUBLE_EQ(500.0, m_orient.GetDotY(0));
}

TEST_F(OrientRun, TouchLiftedEarlyCapturesNothingAndTheNextStartsOver)
{
    ASSERT_TRUE(m_orient.Start(2, 1));
    // Fifteen reports are fewer than the 29 a mark needs, so nothing completes.
    EXPECT_EQ(0, Touch(m_orient, 15, 700, 700));
    m_orient.ResetPoint();
    EXPECT_EQ(0, m_orient.GetCurDot());
    // After the lift the count starts over from the skip, so 29 fresh reports are needed, and the
    // dot holds only the 800, 900 samples with none of the 700s.
    EXPECT_EQ(29, Touch(m_orient, 29, 800, 900));
    EXPECT_DOUBLE_EQ(800.0, m_orient.GetDotX(0));
    EXPECT_DOUBLE_EQ(900.0, m_orient.GetDotY(0));
}

TEST_F(OrientRun, ReportsAfterAMarkAreIgnoredUntilThePenLifts)
{
    ASSERT_TRUE(m_orient.Start(2, 1));
    EXPECT_EQ(29, Touch(m_orient, 29, 100, 100));
    // Two hundred reports at 5000 after the mark neither complete a second mark nor change dot 1,
    // which stays at 0.
    EXPECT_EQ(0, Touch(m_orient, 200, 5000, 5000));
    EXPECT_EQ(1, m_orient.GetCurDot());
    EXPECT_DOUBLE_EQ(0.0, m_orient.GetDotX(1));
    m_orient.ResetPoint();
    bool done = false;
    EXPECT_EQ(29, Touch(m_orient, 29, 3000, 4000, &done));
    // The second of two marks ends the run, so done is set.
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(100.0, m_orient.GetDotX(0));
    EXPECT_DOUBLE_EQ(3000.0, m_orient.GetDotX(1));
}

TEST_F(OrientRun, ScreenRunStoresTheGridAndThenIgnoresReports)
{
    ASSERT_TRUE(m_orient.Start(4, 1));
    const int marks[4][2] = {{1000, 500}, {1000, 32000}, {32000, 500}, {32000, 32001}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(k == 3, Mark(m_orient, marks[k][0], marks[k][1])) << k;
    EXPECT_EQ(4, m_orient.GetCurDot());

    const std::map<std::string, std::string> expected = {
        {"dotNum", "4"},
        {"dot0", Pair(1000, 500)},
        {"dot1", Pair(1000, 32000)},
        {"dot2", Pair(32000, 500)},
        {"dot3", Pair(32000, 32001)},
    };
    // Mode 1 writes dotNum and one dotN attribute per mark into coordinate; HOTKEY and the Ludo
    // section stay empty.
    EXPECT_EQ(expected, Attributes(m_home, "PlexaWorkZorvik", "coordinate"));
    EXPECT_TRUE(Attributes(m_home, "PlexaWorkZorvik", "HOTKEY").empty());
    EXPECT_TRUE(Attributes(m_home, "PlexaWorkLudo", "coordinate").empty());

    // Complete: nothing more is taken until the next start.
    EXPECT_EQ(0, Touch(m_orient, 100, 7, 7));
    EXPECT_EQ(4, m_orient.GetCurDot());
    // A new Start clears the captured dots and takes reports again; with a single mark, the next
    // Mark ends the run at once.
    ASSERT_TRUE(m_orient.Start(1, 1));
    EXPECT_EQ(0, m_orient.GetCurDot());
    EXPECT_DOUBLE_EQ(0.0, m_orient.GetDotX(0));
    EXPECT_TRUE(Mark(m_orient, 9, 9));
}

TEST_F(OrientRun, SideKeyRunStoresTwoStripsOfFourteen)
{
    // Mode 2 turns four marks into two strips: marks 0 and 1 bound the first strip, and marks 2
    // and 3 bound the second.
    ASSERT_TRUE(m_orient.Start(4, 2));
    const int marks[4][2] = {{100, 200}, {100, 1500}, {3000, 200}, {3000, 1500}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(k == 3, Mark(m_orient, marks[k][0], marks[k][1])) << k;

    std::map<std::string, std::string> expected;
    // Fourteen keys run evenly from one mark to the next: (1500 - 200) / 13 = 100 per key, so key
    // i is at y 200 + 100 i and key 13 lands on 1500.
    for (int i = 0; i < 14; ++i) {
        expected["key" + std::to_string(i)] = Pair(100, 200 + 100 * i);
        expected["key" + std::to_string(14 + i)] = Pair(3000, 200 + 100 * i);
    }
    EXPECT_EQ(expected, Attributes(m_home, "PlexaWorkZorvik", "HOTKEY"));
    EXPECT_TRUE(Attributes(m_home, "PlexaWorkZorvik", "coordinate").empty());
    // Afterwards the dot array holds the 28 key points, not the four marks: index 27 is the last
    // key of the second strip.
    EXPECT_DOUBLE_EQ(3000.0, m_orient.GetDotX(27));
    EXPECT_DOUBLE_EQ(1500.0, m_orient.GetDotY(27));
}

TEST_F(OrientRun, SideKeyRunOfTwoMarksLeavesTheSecondStripAtZero)
{
    ASSERT_TRUE(m_orient.Start(2, 2));
    EXPECT_FALSE(Mark(m_orient, 1300, 0));
    EXPECT_TRUE(Mark(m_orient, 0, 1300));
    const std::map<std::string, std::string> keys = Attributes(m_home, "PlexaWorkZorvik", "HOTKEY");
    ASSERT_EQ(28u, keys.size());
    EXPECT_EQ(Pair(1300, 0), keys.at("key0"));
    // Between (1300, 0) and (0, 1300) each step is (-100, +100), so key 7 lies at (600, 700).
    EXPECT_EQ(Pair(600, 700), keys.at("key7"));
    EXPECT_EQ(Pair(0, 1300), keys.at("key13"));
    // With only two marks there is no second strip to span, so keys 14..27 are written as zero.
    for (int i = 14; i < 28; ++i)
        EXPECT_EQ(Pair(0, 0), keys.at("key" + std::to_string(i))) << i;
}

TEST(OrientProcess, MarkCountOutsideOneToTwentyFiveIsRefused)
{
    TempHome home(OrientXml("20"));
    home.Enter();
    struct Case {
        int dotNum;
        bool accepted;
    };
    // Mark counts outside 1..25 make Start return false, and the process then takes no reports at
    // all.
    const Case cases[] = {{0, false}, {-1, false}, {26, false}, {1000000, false},
                          {1, true},  {25, true}};
    for (const Case& c : cases) {
        COrientProcess orient("PlexaWorkZorvik");
        EXPECT_EQ(c.accepted, orient.Start(c.dotNum, 1)) << c.dotNum;
        bool done = false;
        // The file ends up with dotNum 1 from the one-mark run; the refused runs and the
        // unfinished 25-mark run write nothing.
        const int completed = Touch(orient, 100, 10, 10, &done);
        // An accepted run completes its first mark at report 8 + 20 + 1 = 29; only a one-mark run
        // is done by that mark.
        EXPECT_EQ(c.accepted ? 29 : 0, completed) << c.dotNum;
        EXPECT_EQ(c.accepted && c.dotNum == 1, done) << c.dotNum;
    }
    // A refused run stores nothing.
    EXPECT_EQ("1", Attributes(home, "PlexaWorkZorvik", "coordinate").at("dotNum"));
}

TEST(OrientProcess, SamplesPerMarkAreHeldWithinThreeAndTwoHundred)
{
    struct Case {
        const char* recvSize; // "" leaves the Constants element out
        int held;
    };
    // The value read is clamped: 500 becomes 200, while 2, 0, -7 or a missing element all give 3.
    const Case cases[] = {{"500", 200}, {"200", 200}, {"3", 3}, {"2", 3}, {"0", 3}, {"-7", 3},
                          {"", 3}};
    for (const Case& c : cases) {
        TempHome home(OrientXml(c.recvSize));
        home.Enter();
        COrientProcess orient("PlexaWorkZorvik");
        ASSERT_TRUE(orient.Start(1, 1));
        EXPECT_EQ(c.held, orient.GetRecvSize()) << "'" << c.recvSize << "'";
        bool done = false;
        // A mark then needs 8 + held + 1 reports, for example 8 + 200 + 1 = 209.
        EXPECT_EQ(8 + c.held + 1, Touch(orient, 300, 40, 50, &done)) << "'" << c.recvSize << "'";
        EXPECT_TRUE(done);
        EXPECT_DOUBLE_EQ(40.0, orient.GetDotX(0));
    }
}

TEST(OrientProcess, UnreadableFileStillCompletesTheRun)
{
    TempHome home;
    // Without the settings file nothing can be read, and the process falls back to 3 samples per
    // mark.
    ASSERT_EQ(0, std::remove(home.ConfigPath().c_str()));
    home.Enter();
    COrientProcess orient("PlexaWorkZorvik");
    ASSERT_TRUE(orient.Start(1, 1));
    EXPECT_EQ(3, orient.GetRecvSize());
    // The mark still completes after 8 + 3 + 1 = 12 reports, and the run ends even with no file to
    // read.
    EXPECT_TRUE(Mark(orient, 1234, 4321));
    EXPECT_DOUBLE_EQ(1234.0, orient.GetDotX(0));
}
