// Choosing the rectangle a board maps onto from the RandR monitors, and the
// published geometry's generation that tells readers to follow a change.
#include "ScreenGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two monitors side by side forming a 3200-wide screen; the second is shorter than the first.
const std::vector<MonitorInfo> kSideBySide = {
    {"eDP-1", {"eDP-1"}, {0, 0, 1920, 1080}},
    {"HDMI-1", {"HDMI-1"}, {1920, 0, 1280, 1024}},
};

} // namespace

// Without a match the target is the whole screen size passed in, 3200x1080, and found is false;
// names must match exactly, either the monitor's name or one of its output names.
TEST(ChooseScreenGeometry, TheNamedMonitorOrTheWholeScreen)
{
    struct Case {
        const char* what;
        std::vector<MonitorInfo> monitors;
        std::string wanted;
        bool found;
        ScreenRect target;
    };
    // Clipping example: a monitor at (3000, -10) sized 400x500 spans x 3000..3400 and y -10..490;
    // cut to the screen it becomes x 3000..3200 and y 0..490, so 200x490. A monitor starting at x
    // 3200 keeps no area and is skipped, as is the first X in the last case, so the second X wins
    // over the third.
    const std::vector<Case> cases = {
        {"no setting", kSideBySide, "", false, {0, 0, 3200, 1080}},
        {"by monitor name", kSideBySide, "HDMI-1", true, {1920, 0, 1280, 1024}},
        {"the other monitor", kSideBySide, "eDP-1", true, {0, 0, 1920, 1080}},
        {"by output name of a named monitor",
         {{"Projector", {"DP-2"}, {1920, 0, 1280, 1024}}}, "DP-2", true, {1920, 0, 1280, 1024}},
        {"names are exact", kSideBySide, "hdmi-1", false, {0, 0, 3200, 1080}},
        {"unplugged monitor", kSideBySide, "DP-3", false, {0, 0, 3200, 1080}},
        {"no monitors at all", {}, "HDMI-1", false, {0, 0, 3200, 1080}},
        {"a monitor reaching past the screen is cut at its edge",
         {{"HDMI-1", {}, {3000, -10, 400, 500}}}, "HDMI-1", true, {3000, 0, 200, 490}},
        {"a monitor outside the screen is not used",
         {{"HDMI-1", {}, {3200, 0, 800, 600}}}, "HDMI-1", false, {0, 0, 3200, 1080}},
        {"the first monitor of the name with an area wins",
         {{"X", {}, {5000, 0, 10, 10}}, {"X", {}, {100, 100, 300, 200}}, {"X", {}, {0, 0, 50, 50}}},
         "X", true, {100, 100, 300, 200}},
    };
    for (const Case& c : cases) {
        // found starts at the opposite of the expected value, so the check proves the call writes
        // it in every case.
        bool found = !c.found;
        const ScreenGeometry g = ChooseScreenGeometry(3200, 1080, c.monitors, c.wanted, &found);
        EXPECT_EQ(c.found, found) << c.what;
        EXPECT_EQ(3200, g.nScreenWidth) << c.what;
        EXPECT_EQ(1080, g.nScreenHeight) << c.what;
        EXPECT_TRUE(g.rcTarget == c.target)
            << c.what << ": " << g.rcTarget.x << "," << g.rcTarget.y << " " << g.rcTarget.width
            << "x" << g.rcTarget.height;
        EXPECT_EQ(c.found, IsMonitorTarget(g)) << c.what;
    }
}

// The generation is a process-wide counter, so the test reads it after a first publish instead of
// assuming a start value; republishing an equal geometry leaves it unchanged.
TEST(PublishScreenGeometry, OnlyAChangedGeometryStartsANewGeneration)
{
    const ScreenGeometry whole{1920, 1080, {0, 0, 1920, 1080}};
    const ScreenGeometry right{1920, 1080, {960, 0, 960, 1080}};
    PublishScreenGeometry(whole);
    const unsigned g0 = ScreenGeometryGeneration();

    PublishScreenGeometry(whole);
    EXPECT_EQ(g0, ScreenGeometryGeneration());

    PublishScreenGeometry(right);
    EXPECT_EQ(g0 + 1, ScreenGeometryGeneration());
    EXPECT_TRUE(CurrentScreenGeometry() == right);

    PublishScreenGeometry(whole);
    EXPECT_EQ(g0 + 2, ScreenGeometryGeneration());
    EXPECT_TRUE(CurrentScreenGeometry() == whole);
}
