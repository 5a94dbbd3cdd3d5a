// The camera boards' perspective conversion: the cell fit, the point-in-cell
// rule, and whole grids loaded from a settings file on the test X server's
// 1920 x 1080 screen (marks at x 76, 960, 1843 and y 43, 540, 1036 for
// three by three dots).
#include "CConversionATF.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <array>
#include <algorithm>

using testsupport::TempHome;

namespace {

const char* const kPell = "PlexaWorkPell";

struct Homography {
    double h[8];
    void Map(double x, double y, double& u, double& v) const
    {
        const double w = h[6] * x + h[7] * y + 1;
        u = (h[0] * x + h[1] * y + h[2]) / w;
        v = (h[3] * x + h[4] * y + h[5]) / w;
    }
};

std::string GridXml(const std::vector<std::array<double, 2>>& dots)
{
    std::ostringstream ss;
    ss << "<?xml version=\"1.0\"?>\n<PlexaConfig>\n  <" << kPell << ">\n    <coordinate dotNum=\""
       << dots.size() << "\"";
    for (size_t k = 0; k < dots.size(); ++k) {
        char buf[80];
        std::snprintf(buf, sizeof buf, " dot%zu=\"(%f,%f)\"", k, dots[k][0], dots[k][1]);
        ss << buf;
    }
    ss << "/>\n  </" << kPell << ">\n</PlexaConfig>\n";
    return ss.str();
}

// A keystone 3 x 3 grid, column by column, as a camera below the board sees
// it: the top row narrower than the bottom one. The middle column and the
// rows are straight lines, so cells share exact edges.
const std::vector<std::array<double, 2>> kKeystone = {
    {600, 300}, {500, 1200}, {400, 2100},     // column 0
    {1600, 300}, {1600, 1200}, {1600, 2100},  // column 1
    {2600, 300}, {2700, 1200}, {2800, 2100},  // column 2
};

const double kMarksX[3] = {76, 960, 1843};
const double kMarksY[3] = {43, 540, 1036};

class PellGrid : public ::testing::Test {
protected:
    void Load(const std::vector<std::array<double, 2>>& dots)
    {
        m_home.reset(new TempHome(GridXml(dots)));
        m_home->Enter();
        m_conv = CreateConversion(kPell, "coordinate");
        m_conv->Init();
    }
    bool To(double x, double y, int out[2])
    {
        const double in[2] = {x, y};
        return m_conv->ConvertTo(in, out);
    }
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CConversionBase> m_conv;
};

} // namespace

TEST(PerspectiveFit, RecoversTheTransformThatMadeTheCorners)
{
    const Homography cases[] = {
        {{0.6, 0.0, -40, 0.0, 0.45, -20, 0, 0}},               // affine: scale and shift
        {{0.55, 0.08, -30, -0.05, 0.5, 10, 0.0, 0.0}},         // affine with shear
        {{0.7, 0.02, -50, 0.01, 0.6, -15, 1.2e-4, -0.9e-4}},   // perspective
        {{0.4, -0.1, 200, 0.12, 0.38, -60, -2e-4, 1.5e-4}},    // perspective, rotated
    };
    const double board[4][2] = {{400, 300}, {2800, 350}, {2750, 2100}, {420, 2050}};
    for (const Homography& H : cases) {
        double screen[4][2];
        for (int k = 0; k < 4; ++k)
            H.Map(board[k][0], board[k][1], screen[k][0], screen[k][1]);
        double h[8];
        ASSERT_TRUE(perspective::FitCell(board, screen, h));
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(H.h[k], h[k], 1e-9 + 1e-6 * std::fabs(H.h[k])) << "h" << k;
        // Any point, not only the corners, lands where the model puts it.
        double u, v, su, sv;
        H.Map(1500, 1000, u, v);
        ASSERT_TRUE(perspective::Apply(h, 1500, 1000, su, sv));
        EXPECT_NEAR(u, su, 1e-6);
        EXPECT_NEAR(v, sv, 1e-6);
    }
}

TEST(PerspectiveFit, RefusesCornersOnOneLine)
{
    const double screen[4][2] = {{76, 43}, {960, 43}, {960, 540}, {76, 540}};
    const double degenerate[][4][2] = {
        {{0, 0}, {1000, 0}, {2000, 0}, {0, 1000}},      // P0, P1, P2 on one line
        {{0, 0}, {1000, 0}, {1000, 1000}, {1000, 2000}}, // P1, P2, P3
        {{0, 0}, {1000, 0}, {1000, 1000}, {1000, 1000}}, // two corners at one place
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}},                // a point
    };
    for (const auto& board : degenerate) {
        double h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_FALSE(perspective::FitCell(board, screen, h));
        EXPECT_EQ(1, h[0]) << "a refused fit leaves the transform untouched";
    }
    const double fine[4][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    double h[8];
    EXPECT_TRUE(perspective::FitCell(fine, screen, h));
}

TEST(PerspectiveFit, ApplyRefusesThePointsSentToInfinity)
{
    // w = 1 - x / 1000: zero at x = 1000.
    const double h[8] = {1, 0, 0, 0, 1, 0, -1e-3, 0};
    double sx = 0, sy = 0;
    EXPECT_FALSE(perspective::Apply(h, 1000, 5, sx, sy));
    EXPECT_TRUE(perspective::Apply(h, 500, 5, sx, sy));
    EXPECT_DOUBLE_EQ(1000, sx);
}

TEST(PerspectiveInQuad, EvenOddWithEdgesInside)
{
    const int quad[4][2] = {{100, 100}, {300, 120}, {320, 300}, {90, 280}};
    struct Case {
        int x, y;
        bool in;
    } cases[] = {
        {200, 200, true},   // middle
        {100, 100, true},   // a corner
        {200, 110, true},   // on the top edge (100,100)-(300,120)
        {310, 210, true},   // on the right edge (300,120)-(320,300)
        {95, 190, true},    // on the left edge (90,280)-(100,100)
        {200, 109, false},  // just above the top edge
        {99, 100, false},   // left of the first corner
        {321, 300, false},  // right of a corner
        {400, 200, false},
        {200, 288, true},   // just above the bottom edge (320,300)-(90,280)
        {200, 291, false},  // just below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.in, perspective::InQuad(c.x, c.y, quad)) << c.x << "," << c.y;
    // A bow-tie (crossed) quadrilateral follows the even-odd rule.
    const int bow[4][2] = {{0, 0}, {100, 100}, {100, 0}, {0, 100}};
    EXPECT_TRUE(perspective::InQuad(20, 50, bow));
    EXPECT_TRUE(perspective::InQuad(80, 50, bow));
    EXPECT_FALSE(perspective::InQuad(50, 20, bow));
    EXPECT_FALSE(perspective::InQuad(50, 80, bow));
}

TEST_F(PellGrid, MarksMapOntoTheirTargetsAndEdgesExtendToTheBoard)
{
    Load(kKeystone);
    const CConversionATF* atf = dynamic_cast<const CConversionATF*>(m_conv.get());
    ASSERT_NE(nullptr, atf);
    ASSERT_EQ(4, atf->GetCellCount());
    // Every measured dot goes to its mark through each cell it belongs to.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            for (int dc = 0; dc < 2; ++dc)
                for (int dr = 0; dr < 2; ++dr) {
                    const auto& dot = kKeystone[(c + dc) * 3 + r + dr];
                    double sx, sy;
                    ASSERT_TRUE(perspective::Apply(atf->GetCoef(c * 2 + r), dot[0], dot[1], sx, sy));
                    EXPECT_NEAR(kMarksX[c + dc], sx, 1e-6);
                    EXPECT_NEAR(kMarksY[r + dr], sy, 1e-6);
                }
    // The centre mark and the inner dots, converted: the marks to within the
    // truncation of the last fraction of a pixel.
    int out[2];
    for (int k : {4, 1, 3, 5, 7}) {
        ASSERT_TRUE(To(kKeystone[k][0], kKeystone[k][1], out)) << k;
        EXPECT_NEAR(kMarksX[k / 3], out[0], 1) << k;
        EXPECT_NEAR(kMarksY[k % 3], out[1], 1) << k;
    }
    // The outer ring now lies on the board's edges.
    EXPECT_EQ(0, m_conv->GetBoardDot(0).x);
    EXPECT_EQ(0, m_conv->GetBoardDot(0).y);
    EXPECT_EQ(3200, m_conv->GetBoardDot(8).x);
    EXPECT_EQ(2400, m_conv->GetBoardDot(8).y);
    EXPECT_EQ(1600, m_conv->GetBoardDot(4).x);
    EXPECT_EQ(1200, m_conv->GetBoardDot(4).y);

    // A second Update reloads the measured dots and fits the same transforms.
    double before[8];
    std::copy(atf->GetCoef(3), atf->GetCoef(3) + 8, before);
    m_conv->Update();
    for (int k = 0; k < 8; ++k)
        EXPECT_DOUBLE_EQ(before[k], atf->GetCoef(3)[k]);
}

TEST_F(PellGrid, PointsOnSharedEdgesMapOntoTheSharedScreenLine)
{
    Load(kKeystone);
    int out[2];
    // The middle column is the edge of four cells: its screen line is x 960.
    for (int y : {400, 700, 1200, 1700, 2000}) {
        ASSERT_TRUE(To(1600, y, out)) << y;
        EXPECT_NEAR(960, out[0], 1) << y;
    }
    // The middle row is the edge between the upper and lower cells: y 540.
    for (int x : {700, 1000, 2200, 2500}) {
        ASSERT_TRUE(To(x, 1200, out)) << x;
        EXPECT_NEAR(540, out[1], 1) << x;
    }
}

TEST_F(PellGrid, PointsBeyondTheOuterMarksAreExtrapolatedByTheOuterCells)
{
    Load(kKeystone);
    const CConversionATF* atf = dynamic_cast<const CConversionATF*>(m_conv.get());
    ASSERT_NE(nullptr, atf);
    // (2000, 250) lies above the measured top row, in the strip that the
    // extension gave to cell 2 (column 1, row 0).
    double sx, sy;
    ASSERT_TRUE(perspective::Apply(atf->GetCoef(2), 2000, 250, sx, sy));
    int out[2] = {-7, -7};
    ASSERT_TRUE(To(2000, 250, out));
    EXPECT_EQ(static_cast<int>(sx), out[0]);
    EXPECT_EQ(static_cast<int>(sy), out[1]);
    EXPECT_LT(out[1], 43) << "above the top marks";
    // Far in the corner the extrapolation leaves the screen: refused, and
    // Convert gives (0, 0).
    ASSERT_TRUE(perspective::Apply(atf->GetCoef(0), 5, 5, sx, sy));
    ASSERT_LT(sx, 0);
    EXPECT_FALSE(To(5, 5, out));
    const ScreenPoint p = m_conv->Convert(BoardPoint{5, 5});
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
    // Outside the board range nothing holds the point.
    out[0] = out[1] = 123;
    EXPECT_FALSE(To(3300, 1000, out));
    EXPECT_EQ(123, out[0]);
    // Not a number is no point.
    EXPECT_FALSE(To(std::nan(""), 1000, out));
    EXPECT_FALSE(To(INFINITY, 1000, out));
}

TEST_F(PellGrid, MirroredCameraExtendsTheFirstColumnToTheRightEdge)
{
    std::vector<std::array<double, 2>> mirrored;
    for (const auto& dot : kKeystone)
        mirrored.push_back({3200 - dot[0], dot[1]});
    Load(mirrored);
    EXPECT_EQ(3200, m_conv->GetBoardDot(0).x);
    EXPECT_EQ(0, m_conv->GetBoardDot(8).x);
    int out[2];
    // The leftmost mark is seen at the right of the camera picture.
    ASSERT_TRUE(To(3200 - 500, 1200, out));
    EXPECT_NEAR(76, out[0], 1);
    EXPECT_NEAR(540, out[1], 1);
}

TEST_F(PellGrid, FourDotsScaledFromTheMarksGiveAnAffineMap)
{
    // Board dots = the 4 marks x 1.5: the transform is a pure scale.
    Load({{76 * 1.5, 43 * 1.5}, {76 * 1.5, 1036 * 1.5}, {1843 * 1.5, 43 * 1.5},
          {1843 * 1.5, 1036 * 1.5}});
    const CConversionATF* atf = dynamic_cast<const CConversionATF*>(m_conv.get());
    ASSERT_EQ(1, atf->GetCellCount());
    EXPECT_NEAR(0, atf->GetCoef(0)[6], 1e-12);
    EXPECT_NEAR(0, atf->GetCoef(0)[7], 1e-12);
    int out[2];
    ASSERT_TRUE(To(1500, 900, out));
    EXPECT_NEAR(1000, out[0], 1);
    EXPECT_NEAR(600, out[1], 1);
}

TEST_F(PellGrid, DegenerateCellIsRefusedAndThePreviousCalibrationStays)
{
    Load(kKeystone);
    int before[2];
    ASSERT_TRUE(To(1000, 800, before));
    const WorkRect rc = m_conv->GetWorkRect();

    // Column 2 squeezed so that its top dot lies on the line of cell (1, 0)'s
    // other corners: three corners on one line.
    std::vector<std::array<double, 2>> bad = kKeystone;
    bad[6] = {2600, 1200};
    bad[7] = {2700, 1200};
    m_home->WriteConfig(GridXml(bad));
    testing::internal::CaptureStdout();
    m_conv->Update();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("calibration refused")) << said;
    EXPECT_TRUE(m_conv->WasRefused());
    int after[2];
    ASSERT_TRUE(To(1000, 800, after));
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(rc.nXMax, m_conv->GetWorkRect().nXMax);
    EXPECT_EQ(0, m_conv->GetBoardDot(0).x) << "the extended grid in use stays";

    // A fresh conversion on the refused file has nothing to fall back on:
    // it converts nothing rather than solving a singular cell.
    std::unique_ptr<CConversionBase> fresh = CreateConversion(kPell, "coordinate");
    fresh->Init();
    EXPECT_TRUE(fresh->WasRefused());
    const double in[2] = {1000, 800};
    int out[2];
    EXPECT_FALSE(fresh->ConvertTo(in, out));
}

// Stored marks that are not numbers, infinite or far beyond the int range
// (a damaged file) never reach an int: neither in the watched work area nor
// in the conversion. The damaged grid is refused and the calibration in use
// stays, work area included.
TEST_F(PellGrid, DamagedMarksAreRefusedWithoutReachingAnInt)
{
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int dot;
        std::array<double, 2> value;
        const char* what;
    } cases[] = {
        {0, {kNan, 300}, "an outer mark's x not a number"},
        {8, {2800, kInf}, "an outer mark's y infinite"},
        {2, {-kInf, -kInf}, "both minus infinity"},
        {6, {1e30, 300}, "x far beyond the int range"},
        {8, {2800, -4.3e42}, "y far below the int range"},
    };
    // Whole grids moved far out: the work area's edges come from them alone.
    std::vector<std::array<double, 2>> farLeft = kKeystone, farDown = kKeystone;
    for (size_t k = 0; k < kKeystone.size(); ++k) {
        farLeft[k][0] = -1e30 + 1e26 * static_cast<double>(k);
        farDown[k][1] = 1e30 + 1e26 * static_cast<double>(k % 3);
    }
    const struct {
        std::vector<std::array<double, 2>> grid;
        const char* what;
    } grids[] = {{farLeft, "every mark's x far below the int range"},
                 {farDown, "every mark's y far above the int range"}};
    std::vector<std::pair<std::vector<std::array<double, 2>>, std::string>> all;
    for (const auto& c : cases) {
        std::vector<std::array<double, 2>> bad = kKeystone;
        bad[c.dot] = c.value;
        all.emplace_back(bad, c.what);
    }
    for (const auto& g : grids)
        all.emplace_back(g.grid, g.what);
    for (const auto& [bad, what] : all) {
        SCOPED_TRACE(what);
        Load(kKeystone);
        int before[2];
        ASSERT_TRUE(To(1000, 800, before));
        const WorkRect rc = m_conv->GetWorkRect();
        m_home->WriteConfig(GridXml(bad));
        testing::internal::CaptureStdout();
        m_conv->Update();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(m_conv->WasRefused());
        int after[2];
        ASSERT_TRUE(To(1000, 800, after));
        EXPECT_EQ(before[0], after[0]);
        EXPECT_EQ(before[1], after[1]);
        const WorkRect now = m_conv->GetWorkRect();
        EXPECT_EQ(rc.nXMax, now.nXMax);
        EXPECT_EQ(rc.nXMin, now.nXMin);
        EXPECT_EQ(rc.nYMin, now.nYMin);
        EXPECT_EQ(rc.nYMax, now.nYMax);
    }
}

TEST_F(PellGrid, WithoutACompleteGridEveryConversionFails)
{
    Load({{100, 100}, {100, 2000}});
    int out[2];
    EXPECT_FALSE(To(100, 100, out));
    EXPECT_FALSE(To(1600, 1200, out));
}

TEST(PellConversionChoice, CameraWorkTypeGetsThePerspectiveConversion)
{
    EXPECT_NE(nullptr, dynamic_cast<CConversionATF*>(CreateConversion(kPell, "coordinate").get()));
    EXPECT_EQ(nullptr,
              dynamic_cast<CConversionATF*>(CreateConversion("PlexaWorkZorvik", "coordinate").get()));
}
