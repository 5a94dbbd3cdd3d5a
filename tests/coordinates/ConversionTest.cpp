// Board-to-screen conversion against small calibration files, on the test
// X server's 1920 x 1080 screen.
#include "CConversion.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using testsupport::TempHome;

namespace {

using Dots = std::vector<std::pair<double, double>>;

// A settings file whose section `workType` holds a grid with the given
// "dotNum" text and dots.
std::string GridXml(const std::string& workType, const std::string& dotNum, const Dots& dots)
{
    std::ostringstream ss;
    ss << "<?xml version=\"1.0\"?>\n<PlexaConfig>\n  <" << workType << ">\n    <coordinate dotNum=\""
       << dotNum << "\"";
    for (size_t k = 0; k < dots.size(); ++k) {
        char buf[80];
        std::snprintf(buf, sizeof buf, " dot%zu=\"(%f,%f)\"", k, dots[k].first, dots[k].second);
        ss << buf;
    }
    ss << "/>\n  </" << workType << ">\n</PlexaConfig>\n";
    return ss.str();
}

// A regular grid of cols x rows board dots, column by column.
Dots RegularGrid(int cols, int rows, double x0, double dx, double y0, double dy)
{
    Dots d;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j)
            d.emplace_back(x0 + dx * i, y0 + dy * j);
    return d;
}

// A conversion loaded from `xml` in a fresh driver home.
class Loaded {
public:
    explicit Loaded(const std::string& xml, const std::string& workType = "PlexaWorkZorvik")
        : m_home(xml)
    {
        m_home.Enter();
        m_conv = CreateConversion(workType, "coordinate");
        m_conv->Init();
    }
    CConversionBase& operator*() { return *m_conv; }
    CConversionBase* operator->() { return m_conv.get(); }

private:
    TempHome m_home;
    std::unique_ptr<CConversionBase> m_conv;
};

struct PointCase {
    double bx, by;
    int sx, sy;
};

void ExpectMaps(CConversionBase& conv, const std::vector<PointCase>& cases)
{
    for (const PointCase& c : cases) {
        const ScreenPoint p = conv.Convert(BoardPoint{c.bx, c.by});
        EXPECT_EQ(c.sx, p.x) << "board (" << c.bx << ", " << c.by << ")";
        EXPECT_EQ(c.sy, p.y) << "board (" << c.bx << ", " << c.by << ")";
        int out[2] = {0, 0};
        const double in[2] = {c.bx, c.by};
        EXPECT_TRUE(conv.ConvertTo(in, out));
        EXPECT_EQ(c.sx, out[0]);
        EXPECT_EQ(c.sy, out[1]);
    }
}

} // namespace

TEST(Conversion, UnreadableFileGivesDefaultCornerDots)
{
    TempHome home;
    ASSERT_EQ(0, std::remove(home.ConfigPath().c_str()));
    home.Enter();
    std::unique_ptr<CConversionBase> conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    conv->Init();
    EXPECT_EQ(1920, conv->GetScreenWidth());
    EXPECT_EQ(1080, conv->GetScreenHeight());
    ASSERT_EQ(4, conv->GetDotNum());
    const double targets[4][2] = {{76, 43}, {76, 1036}, {1843, 43}, {1843, 1036}};
    const double board[4][2] = {{1000, 500}, {1000, 32000}, {32000, 500}, {32000, 32000}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(targets[k][0], conv->GetScreenDot(k).x) << k;
        EXPECT_EQ(targets[k][1], conv->GetScreenDot(k).y) << k;
        EXPECT_EQ(board[k][0], conv->GetBoardDot(k).x) << k;
        EXPECT_EQ(board[k][1], conv->GetBoardDot(k).y) << k;
    }
    ExpectMaps(*conv, {{1000, 500, 76, 43}, {32000, 32000, 1843, 1036}, {8000, 8000, 475, 279}});
}

TEST(Conversion, ScreenTargetsFollowTheLayoutOfTheCount)
{
    struct Case {
        int dotNum, cols, rows;
        std::vector<std::pair<int, std::pair<int, int>>> targets; // dot -> screen target
    };
    const std::vector<Case> cases = {
        {4, 2, 2, {{0, {76, 43}}, {3, {1843, 1036}}}},
        {12, 4, 3, {{0, {76, 43}}, {3, {665, 43}}, {4, {665, 540}}, {11, {1843, 1036}}}},
        {20, 5, 4, {{5, {518, 374}}, {19, {1843, 1036}}}},
        {25, 5, 5, {{6, {518, 291}}, {24, {1843, 1036}}}},
        {9, 3, 3, {{4, {960, 540}}, {8, {1843, 1036}}}},
        {7, 3, 3, {{2, {76, 1036}}}},
    };
    for (const Case& c : cases) {
        Loaded conv(GridXml("PlexaWorkZorvik", std::to_string(c.dotNum),
                            RegularGrid(c.cols, c.rows, 1000, 1000, 1000, 1000)));
        EXPECT_EQ(c.dotNum, conv->GetDotNum());
        EXPECT_EQ(c.cols, conv->GetCols()) << c.dotNum;
        EXPECT_EQ(c.rows, conv->GetRows()) << c.dotNum;
        for (const auto& t : c.targets) {
            EXPECT_EQ(t.second.first, conv->GetScreenDot(t.first).x) << c.dotNum << " dot " << t.first;
            EXPECT_EQ(t.second.second, conv->GetScreenDot(t.first).y) << c.dotNum << " dot " << t.first;
        }
    }
}

// Board spans of twice the screen spans: a board unit is half a pixel, so
// the fraction of the result is exact.
TEST(Conversion, RoundsHalfDownAndAboveHalfUp)
{
    Loaded conv(GridXml("PlexaWorkZorvik", "4", RegularGrid(2, 2, 1000, 3534, 1000, 1986)));
    ExpectMaps(*conv, {
                          {1000, 1000, 76, 43},
                          {1001, 1000, 76, 43},    // 76.5
                          {1001.02, 1000, 77, 43}, // 76.51
                          {999, 1000, 75, 43},     // 75.5
                          {844.8, 1000, -1, 43},   // -1.6 is only truncated
                          {4534, 2986, 1843, 1036},
                      });
}

TEST(Conversion, PointOnTheBottomEdgeTakesTheBottomRightScreenY)
{
    // The bottom edge rises by 1000 over the board; (8750, 31250) lies on it.
    Loaded conv(GridXml("PlexaWorkZorvik", "4",
                        {{1000, 500}, {1000, 31000}, {32000, 500}, {32000, 32000}}));
    ExpectMaps(*conv, {{8750, 31250, 518, 1036}});
}

// The cells beside the upper-left one collapse (a vertical top edge, a
// vertical bottom edge), so a point put into them would land on a corner
// mark instead of being interpolated.
TEST(Conversion, NineDotCentreLinesBelongToTheUpperLeftCell)
{
    Dots d = RegularGrid(3, 3, 1000, 15500, 500, 15750);
    d[6].first = d[3].first; // upper-right cell: top edge TL 3, TR 6 vertical
    d[2].first = d[5].first; // lower-left cell: bottom edge BL 2, BR 5 vertical
    Loaded conv(GridXml("PlexaWorkZorvik", "9", d));
    ExpectMaps(*conv, {
                          {16500, 8375, 960, 291},  // on the vertical centre line
                          {8750, 16250, 518, 540},  // on the horizontal centre line
                      });
}

TEST(Conversion, TwentyDotInteriorXBelongsToTheCellOnItsRight)
{
    Dots d = RegularGrid(5, 4, 1000, 7750, 500, 10500);
    d[0].first = d[4].first; // cell (0, 0) collapses: TL 0 and TR 4 share x
    Loaded conv(GridXml("PlexaWorkZorvik", "20", d));
    ExpectMaps(*conv, {{8750, 5000, 518, 185}});
}

TEST(Conversion, TwentyDotPointOutsideEveryTestTakesTheNearestCell)
{
    Dots d = RegularGrid(5, 4, 1000, 7750, 500, 10500);
    d[6] = {7000, 21500};
    d[10] = {16500, 25000};
    Loaded conv(GridXml("PlexaWorkZorvik", "20", d));
    // (8000, 22000) passes none of the twelve cell tests; the nearest cell
    // centre is that of cell (0, 2), which extrapolates the point.
    ExpectMaps(*conv, {{8000, 22000, 586, 721}});
}

TEST(Conversion, TwelveAndTwentyFiveDotsConvertWithTheFirstNineAsThreeByThree)
{
    // 12 dots: the last column bends inwards; a 3 x 3 reading of the first
    // nine extrapolates the first three columns instead of reaching mark 9.
    Dots twelve = RegularGrid(4, 3, 1000, 9424, 1000, 15000);
    for (int k = 9; k < 12; ++k)
        twelve[k].first = 25000;
    Loaded conv12(GridXml("PlexaWorkZorvik", "12", twelve));
    ExpectMaps(*conv12, {{10424, 16000, 665, 540}, {25000, 1000, 1576, 43}});

    // 25 dots: the first nine are column 0 and four of column 1; dots 3 and
    // 6 become a top edge, so mark 6's board point maps to the screen y of mark 3.
    Loaded conv25(GridXml("PlexaWorkZorvik", "25", RegularGrid(5, 5, 1000, 7000, 1000, 7000)));
    ExpectMaps(*conv25, {{8000, 8000, 518, 788}});
}

TEST(Conversion, StoredCountIsClampedToTheGrid)
{
    struct Case {
        const char* dotNum;
        int expected;
    };
    const Case cases[] = {{"30", 25}, {"26", 25}, {"-3", 0}, {"25", 25}};
    for (const Case& c : cases) {
        Loaded conv(GridXml("PlexaWorkZorvik", c.dotNum, RegularGrid(6, 5, 1000, 5000, 1000, 5000)));
        EXPECT_EQ(c.expected, conv->GetDotNum()) << c.dotNum;
        if (c.expected == 25) {
            EXPECT_EQ(21000, conv->GetBoardDot(24).x) << c.dotNum;
            EXPECT_EQ(21000, conv->GetBoardDot(24).y) << c.dotNum;
        }
    }
}

TEST(Conversion, MissingGridElementLeavesNoDots)
{
    Loaded conv("<?xml version=\"1.0\"?><PlexaConfig><PlexaWorkZorvik/></PlexaConfig>");
    EXPECT_EQ(0, conv->GetDotNum());
}

// Grids that cannot be interpolated map a point to the screen target of the
// nearest corner of its cell, never to an undefined integer.
TEST(Conversion, DegenerateGridsGiveTheNearestCornerMark)
{
    struct Case {
        const char* name;
        std::string xml;
        double bx, by;
        int sx, sy;
    };
    const std::vector<Case> cases = {
        {"zero-length top edge",
         GridXml("PlexaWorkZorvik", "4", {{1000, 500}, {1000, 32000}, {1000, 500}, {32000, 32000}}),
         2000, 1000, 76, 43},
        {"top and bottom edges crossing",
         GridXml("PlexaWorkZorvik", "4", {{1000, 500}, {1000, 500}, {32000, 500}, {32000, 32000}}),
         1000, 400, 76, 43},
        {"no dots", "<?xml version=\"1.0\"?><PlexaConfig><PlexaWorkZorvik/></PlexaConfig>", 5000,
         5000, 960, 540},
        {"negative count", GridXml("PlexaWorkZorvik", "-3", {}), 30000, 30000, 960, 540},
    };
    for (const Case& c : cases) {
        Loaded conv(c.xml);
        ExpectMaps(*conv, {{c.bx, c.by, c.sx, c.sy}});
        EXPECT_TRUE(!HasFailure()) << c.name;
    }
}

namespace {

// A conversion that has not found a screen (no X display).
class NoScreenConversion : public CConversion {
public:
    NoScreenConversion() : CConversion("PlexaWorkZorvik", "coordinate") {}
    void LoadWithoutScreen()
    {
        m_nScreenWidth = 0;
        m_nScreenHeight = 0;
        Update();
    }
};

} // namespace

TEST(Conversion, UnknownScreenSizeGivesOrigin)
{
    TempHome home;
    home.Enter();
    NoScreenConversion conv;
    conv.LoadWithoutScreen();
    ASSERT_EQ(4, conv.GetDotNum());
    ExpectMaps(conv, {{8000, 8000, 0, 0}, {40000, -9000, 0, 0}});
}

TEST(Conversion, CameraWorkRectWidensTheOuterMarksWithinTheBoard)
{
    struct Case {
        const char* name;
        Dots dots;
        WorkRect rc;
    };
    const std::vector<Case> cases = {
        {"upright", {{400, 300}, {400, 2100}, {2800, 300}, {2800, 2100}}, {304, 16, 10, 230}},
        {"mirrored", {{2800, 2100}, {2800, 300}, {400, 2100}, {400, 300}}, {304, 16, 10, 230}},
        {"beyond the board", {{50, 50}, {50, 2350}, {3150, 50}, {3150, 2350}}, {320, 0, 0, 240}},
    };
    for (const Case& c : cases) {
        Loaded conv(GridXml("PlexaWorkPell", "4", c.dots), "PlexaWorkPell");
        const WorkRect rc = conv->GetWorkRect();
        EXPECT_EQ(c.rc.nXMax, rc.nXMax) << c.name;
        EXPECT_EQ(c.rc.nXMin, rc.nXMin) << c.name;
        EXPECT_EQ(c.rc.nYMin, rc.nYMin) << c.name;
        EXPECT_EQ(c.rc.nYMax, rc.nYMax) << c.name;
    }
    // Boards other than the camera board keep no work rectangle.
    Loaded zorvik(GridXml("PlexaWorkZorvik", "4", cases[0].dots));
    EXPECT_EQ(0, zorvik->GetWorkRect().nXMax);
}
