// Spot finding and the centre window on hand-made images.
#include "SpotFinding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A region covering the whole image.
const CamRegion kFull = {kCamImgWidth, 0, 0, kCamImgHeight};

struct Images {
    // RGB images with three bytes per pixel, all zero, so only the pixels a test sets are lit.
    std::vector<unsigned char> frame = std::vector<unsigned char>(kCamImgBytes, 0);
    std::vector<unsigned char> background = std::vector<unsigned char>(kCamImgBytes, 0);

    // Sets a pixel's sum, spread over its three channels.
    static void Put(std::vector<unsigned char>& image, int x, int y, int sum)
    {
        // The sum is split so that the channels differ by at most one. For example, 401 becomes
        // 134, 134 and 133, and 765 becomes 255 in each channel.
        unsigned char* p = &image[(y * kCamImgWidth + x) * 3];
        p[0] = static_cast<unsigned char>(sum / 3 + (sum % 3 > 0));
        p[1] = static_cast<unsigned char>(sum / 3 + (sum % 3 > 1));
        p[2] = static_cast<unsigned char>(sum / 3);
    }
    void Lit(int x, int y, int sum = 765) { Put(frame, x, y, sum); }
    void Block(int x0, int y0, int w, int h)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Lit(x, y);
    }
    int Find(std::vector<SpotBox>& boxes, const CamRegion& region = kFull) const
    {
        // The table has room for 16 boxes and is cut back to the count FindSpots returns.
        boxes.assign(16, SpotBox{});
        int n = FindSpots(frame.data(), background.data(), region, CamSettings(), boxes.data(), 16);
        boxes.resize(static_cast<size_t>(n));
        return n;
    }
};

struct PixelCase {
    int sum;
    int background;
    bool spot;
};

TEST(CameraSpots, PixelMustBeBrightAndAboveTheBackground)
{
    // The cases pin both thresholds. A sum of 400 is not a spot even over a dark background, while
    // 401 is. Over a background, a lead of 151 is a spot and a lead of 150 is not, at both 401 and
    // 765.
    const PixelCase cases[] = {{401, 250, true}, {401, 251, false}, {400, 0, false},
                               {765, 614, true}, {765, 615, false}};
    for (const PixelCase& c : cases) {
        Images im;
        im.Lit(10, 10, c.sum);
        Images::Put(im.background, 10, 10, c.background);
        std::vector<SpotBox> boxes;
        EXPECT_EQ(im.Find(boxes), c.spot ? 1 : 0) << c.sum << " over " << c.background;
    }
}

TEST(CameraSpots, PixelsJoinABoxWithinEightPixels)
{
    // Two lit pixels 8 apart form one box. At 9 apart they form two.
    const int gaps[] = {8, 9};
    for (int gap : gaps) {
        Images im;
        im.Lit(50, 20);
        im.Lit(50 + gap, 20);
        std::vector<SpotBox> boxes;
        EXPECT_EQ(im.Find(boxes), gap <= 8 ? 1 : 2) << gap;
    }
}

TEST(CameraSpots, BoxShapesThatArePens)
{
    struct Shape {
        // Outcomes for IsPenSpot and IsLargeSpot: 5x5 and 20x20 blocks are pens. Blocks of 5x11,
        // 2x4 and 21x21 are neither. A 30x30 block is large and not a pen.
        int w, h; // pixels lit; the box spans w - 1 by h - 1
        bool pen;
        bool large;
    } shapes[] = {{5, 5, true, false},  {5, 11, false, false}, {2, 4, false, false},
                  {20, 20, true, false}, {21, 21, false, false}, {30, 30, false, true}};
    for (const Shape& s : shapes) {
        Images im;
        im.Block(100, 100, s.w, s.h);
        std::vector<SpotBox> boxes;
        ASSERT_EQ(im.Find(boxes), 1);
        EXPECT_EQ(IsPenSpot(boxes[0], CamSettings()), s.pen) << s.w << "x" << s.h;
        EXPECT_EQ(IsLargeSpot(boxes[0], CamSettings()), s.large) << s.w << "x" << s.h;
    }
}

TEST(CameraSpots, RegionLimitsTheSearch)
{
    Images im;
    im.Block(10, 10, 3, 3);
    im.Block(200, 200, 3, 3);
    std::vector<SpotBox> boxes;
    // Only the block at (10, 10) lies inside this region.
    EXPECT_EQ(im.Find(boxes, CamRegion{100, 0, 0, 100}), 1);
    // ClampRegion brings the out-of-range bounds back into the image, so both blocks are found.
    EXPECT_EQ(im.Find(boxes, ClampRegion(CamRegion{9999, -50, -50, 9999})), 2);
}

TEST(CameraSpots, SpotsBeyondTheTableAreLeftOut)
{
    Images im;
    for (int i = 0; i < 40; ++i)
        im.Lit(5 + (i % 10) * 20, 5 + (i / 10) * 20);
    std::vector<SpotBox> boxes(40);
    // The table limit of 8 caps the count, even though the vector could hold 40.
    EXPECT_EQ(FindSpots(im.frame.data(), im.background.data(), kFull, CamSettings(), boxes.data(), 8),
              8);
}

struct WindowCase {
    const char* name;
    CamRegion region;
    int spotX, spotY;       // a 3 x 3 spot's middle pixel
    double expectX, expectY; // where the weighted centre lands
};

// One lit pixel weighs with the window's other pixels: with a uniform
// background the centre shows which columns and rows the window covered.
TEST(CameraSpots, CentreWindowStaysInsideTheRegionAndTheImage)
{
    const WindowCase cases[] = {
        {"middle", kFull, 160, 120, 160.0, 120.0},
        {"bottom_row_231", kFull, 160, 231, 160.0, 231.0},
        {"left_edge", kFull, 1, 60, 1.0, 60.0},
        {"small_region", CamRegion{20, 10, 30, 40}, 15, 35, 15.0, 35.0},
        {"corner_region", CamRegion{320, 315, 235, 240}, 317, 237, 317.0, 237.0},
    };
    for (const WindowCase& c : cases) {
        Images im;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                im.Lit(c.spotX + dx, c.spotY + dy);
        // Light just outside the region would pull a window that left it.
        const int decoyX = c.region.xMin > 0 ? c.region.xMin - 1 : c.region.xMax;
        // When the region ends at the image's edge, the xMax column is outside the image and no
        // decoy is placed.
        if (decoyX < kCamImgWidth)
            Images::Put(im.frame, decoyX, c.spotY, 300);
        std::vector<SpotBox> boxes;
        ASSERT_EQ(im.Find(boxes, c.region), 1) << c.name;
        double x = 0, y = 0;
        Centroid(im.frame.data(), boxes[0], c.region, &x, &y);
        // The 3x3 spot is symmetric and every other pixel in the window is zero, so the centre
        // falls exactly on the spot's middle pixel.
        EXPECT_NEAR(x, c.expectX, 1e-9) << c.name;
        EXPECT_NEAR(y, c.expectY, 1e-9) << c.name;
    }
}

TEST(CameraSpots, CentreWindowNearTheBottomCoversRows221To239)
{
    // Every row of the image carries its own weight; the centre is the mean
    // row of the window, so it names the window.
    const SpotBox boxes[] = {{161, 159, 230, 232}, {161, 159, 229, 231}};
    for (const SpotBox& box : boxes) {
        Images row;
        // Every row gets the same sum of 30 in column 160, so the weighted mean row is the middle
        // of the rows the window covered: (221 + 239) / 2 = 230.
        for (int y = 0; y < kCamImgHeight; ++y)
            Images::Put(row.frame, 160, y, 30);
        double x = 0, y = 0;
        Centroid(row.frame.data(), box, kFull, &x, &y);
        EXPECT_DOUBLE_EQ(y, (221 + 239) / 2.0) << box.yMin;
    }
}

TEST(CameraSpots, BackgroundKeepsTheBrightestAndHoldsBrightPixels)
{
    std::vector<unsigned char> bg(kCamImgBytes, 0), frame(kCamImgBytes, 0);
    // A sum of 90 puts 30 in each channel, which the background keeps as it is.
    Images::Put(frame, 0, 0, 90);  // dim: kept as it is
    Images::Put(frame, 1, 0, 300); // bright: held at 150 a channel or more
    // This zeroes the pixel's last channel, which the background still holds at 150.
    frame[5] = 0;
    AccumulateBackground(bg.data(), frame.data(), 150);
    EXPECT_EQ(bg[0], 30);
    EXPECT_EQ(bg[3], 150);
    EXPECT_EQ(bg[5], 150);
    // The pixel drops to 10 a channel, but the background keeps the brighter 30.
    Images::Put(frame, 0, 0, 30);
    AccumulateBackground(bg.data(), frame.data(), 150);
    EXPECT_EQ(bg[0], 30);
    // The expected mean uses integer division.
    EXPECT_EQ(MeanBrightness(std::vector<unsigned char>(kCamImgBytes, 17).data()),
              17 * kCamImgBytes / 65280);
}

} // namespace
