// The conversion on one monitor: screen targets inside the monitor's
// rectangle, points held on it, and a published change followed at the next
// point. The shipped calibration: corners (1000, 500) to (32000, 32000).
#include "CConversionBase.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::TempHome;

namespace {

// Each geometry keeps the 1920 x 1080 screen and names the board's rectangle as left, top, width,
// height.
const ScreenGeometry kWhole{1920, 1080, {0, 0, 1920, 1080}};
const ScreenGeometry kRightHalf{1920, 1080, {960, 0, 960, 1080}};
const ScreenGeometry kLowerRight{1920, 1080, {1280, 600, 640, 480}};

class MonitorConversion : public ::testing::Test {
protected:
    void SetUp() override { m_home.Enter(); }
    // The published geometry outlives the fixture, so the whole screen is put back for the tests
    // that follow.
    void TearDown() override { PublishScreenGeometry(kWhole); }

    std::unique_ptr<CConversionBase> Load(const ScreenGeometry& g, const char* workType = "PlexaWorkZorvik")
    {
        // Published before the conversion is made, so that Init reads this monitor.
        PublishScreenGeometry(g);
        std::unique_ptr<CConversionBase> conv = CreateConversion(workType, "coordinate");
        // Init loads the stored calibration, and Convert and the screen dots are read only after
        // it.
        conv->Init();
        return conv;
    }

    static ScreenPoint At(const CConversionBase& conv, double x, double y)
    {
        return conv.Convert(BoardPoint{x, y});
    }

    TempHome m_home;
};

// Evaluates p once and checks each axis on its own, so a failure shows which coordinate is wrong.
#define EXPECT_POINT(p, ex, ey)                                                                    \
    do {                                                                                           \
        const ScreenPoint q = (p);                                                                 \
        EXPECT_EQ((ex), q.x);                                                                      \
        EXPECT_EQ((ey), q.y);                                                                      \
    } while (0)

} // namespace

TEST_F(MonitorConversion, TargetsAndPointsLieInTheMonitor)
{
    struct Case {
        ScreenGeometry g;
        int tl[2];   // screen target of dot 0
        int br[2];   // screen target of dot 3
    };
    // Dot 0 sits at 4 % and dot 3 at 96 % of the target, with fractions dropped: on the right
    // half, 960 * 0.04 = 38.4 gives 960 + 38, and 960 * 0.96 = 921.6 gives 960 + 921.
    const Case cases[] = {
        {kWhole, {76, 43}, {1843, 1036}},
        {kRightHalf, {960 + 38, 43}, {960 + 921, 1036}},
        {kLowerRight, {1280 + 25, 600 + 19}, {1280 + 614, 600 + 460}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CConversionBase> conv = Load(c.g);
        EXPECT_TRUE(conv->GetTarget() == c.g.rcTarget);
        EXPECT_EQ(c.tl[0], conv->GetScreenDot(0).x);
        EXPECT_EQ(c.tl[1], conv->GetScreenDot(0).y);
        EXPECT_EQ(c.br[0], conv->GetScreenDot(3).x);
        EXPECT_EQ(c.br[1], conv->GetScreenDot(3).y);
        // The calibration's two corners land exactly on those two dots.
        EXPECT_POINT(At(*conv, 1000, 500), c.tl[0], c.tl[1]);
        EXPECT_POINT(At(*conv, 32000, 32000), c.br[0], c.br[1]);
        // The whole screen keeps the screen size as it was.
        EXPECT_EQ(1920, conv->GetScreenWidth());
        EXPECT_EQ(1080, conv->GetScreenHeight());
    }
}

TEST_F(MonitorConversion, PointsBeyondTheMarksStopAtTheMonitorsEdge)
{
    std::unique_ptr<CConversionBase> conv = Load(kRightHalf);
    // Far outside the marks, points are held on the monitor: its top-left corner (960, 0), and its
    // last pixel (960 + 960 - 1, 1079).
    EXPECT_POINT(At(*conv, -40000, -40000), 960, 0);
    EXPECT_POINT(At(*conv, 90000, 90000), 1919, 1079);
    // Only the axis that runs over is held; y stays where it maps.
    EXPECT_EQ(960, At(*conv, -40000, 16000).x);

    // On the whole screen nothing is held back: the X server keeps the
    // pointer on the screen, as before.
    std::unique_ptr<CConversionBase> whole = Load(kWhole);
    EXPECT_LT(At(*whole, -40000, 16000).x, 0);
    EXPECT_GT(At(*whole, 16000, 90000).y, 1080);
}

TEST_F(MonitorConversion, APublishedChangeIsFollowedAtTheNextPoint)
{
    // Both work types follow a change without a new Load.
    for (const char* workType : {"PlexaWorkZorvik", "PlexaWorkMelkat"}) {
        std::unique_ptr<CConversionBase> conv = Load(kRightHalf, workType);
        // On the right half this is 960 + 38.
        EXPECT_POINT(At(*conv, 1000, 500), 998, 43);

        PublishScreenGeometry(kWhole);
        // With no reload, the next point already uses the newly published whole screen.
        EXPECT_POINT(At(*conv, 1000, 500), 76, 43);
        EXPECT_TRUE(conv->GetTarget() == kWhole.rcTarget);

        PublishScreenGeometry(kLowerRight);
        int out[2] = {0, 0};
        const double in[2] = {32000, 32000};
        // The array form follows the change too: 1280 + 614 and 600 + 460 on the lower-right
        // monitor.
        EXPECT_TRUE(conv->ConvertTo(in, out));
        EXPECT_EQ(1894, out[0]);
        EXPECT_EQ(1060, out[1]);
    }
}
