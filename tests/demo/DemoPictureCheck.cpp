// Checks the demo's picture of the pointer's path against the demo script:
// the script's board points, converted to screen pixels with the settings
// the driver ran with, must lie on the picture's strokes, presses and right
// click, and the strokes must lie nowhere else. Run by demo-test.sh after the
// demo, on the same display, with
//   DEMO_PICTURE  the PNG file
//   DEMO_SCRIPT   the script the virtual board played
//   SLATEWICK_HOME the driver's home of that run (its Config/config.xml)
#include "CConversionBase.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
const Rgb kStroke{30, 90, 200};
const Rgb kPress{40, 160, 60};
const Rgb kRightClick{220, 30, 30};

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    Rgb At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return {-1, -1, -1};
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // Whether a pixel of colour `c` lies within `r` pixels of (x, y).
    bool Near(int x, int y, int r, Rgb c) const
    {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r && At(x + dx, y + dy) == c)
                    return true;
        return false;
    }
};

bool LoadPng(const char* path, Picture* p)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    p->w = static_cast<int>(image.width);
    p->h = static_cast<int>(image.height);
    p->px.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, p->px.data(), 0, nullptr) != 0;
}

struct Touch {
    std::vector<ScreenPoint> downs;    // where each contact came down
    std::vector<ScreenPoint> strokes;  // the middles of moving drags
    std::vector<ScreenPoint> stills;   // still presses (a right click)
    std::vector<ScreenPoint> corners;  // where a moving drag turns
};

// Reads the script's down and drag lines and converts their board points.
Touch ReadScript(const std::string& path, const CConversionBase& conv)
{
    Touch t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string verb;
        f >> verb;
        if (verb == "down") {
            double x, y;
            if (f >> x >> y)
                t.downs.push_back(conv.Convert(BoardPoint{x, y}));
        } else if (verb == "drag") {
            long x1, y1, x2, y2, steps, ms;
            if (!(f >> x1 >> y1 >> x2 >> y2 >> steps >> ms) || steps < 1)
                continue;
            if (x1 == x2 && y1 == y2) {
                t.stills.push_back(conv.Convert(BoardPoint{(double)x1, (double)y1}));
                continue;
            }
            t.corners.push_back(conv.Convert(BoardPoint{(double)x2, (double)y2}));
            // The driver smooths the path: its corners are rounded and its
            // ends lag; the middle of each drag lies on the line.
            for (long i = steps * 15 / 100; i <= steps * 85 / 100; ++i)
                t.strokes.push_back(conv.Convert(
                    BoardPoint{(double)(x1 + (x2 - x1) * i / steps), (double)(y1 + (y2 - y1) * i / steps)}));
        }
    }
    return t;
}

double DistanceToSegment(double px, double py, const ScreenPoint& a, const ScreenPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return std::hypot(px - (a.x + u * dx), py - (a.y + u * dy));
}

class DemoPicture : public testing::Test {
protected:
    void SetUp() override
    {
        const char* png = std::getenv("DEMO_PICTURE");
        const char* script = std::getenv("DEMO_SCRIPT");
        const char* home = std::getenv("SLATEWICK_HOME");
        ASSERT_TRUE(png && script && home) << "DEMO_PICTURE, DEMO_SCRIPT and SLATEWICK_HOME must be set";
        ASSERT_TRUE(LoadPng(png, &m_pic)) << png;
        // The conversion reads Config/config.xml of the driver's home.
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        ASSERT_EQ(0, chdir(home));
        m_conv = CreateConversion("PlexaWorkZorvik", "coordinate");
        ASSERT_TRUE(m_conv);
        m_conv->Init();
        ASSERT_EQ(0, chdir(cwd));
        m_touch = ReadScript(script, *m_conv);
    }

    Picture m_pic;
    std::unique_ptr<CConversionBase> m_conv;
    Touch m_touch;
};

} // namespace

TEST_F(DemoPicture, IsTheScreen)
{
    EXPECT_EQ(m_conv->GetScreenWidth(), m_pic.w);
    EXPECT_EQ(m_conv->GetScreenHeight(), m_pic.h);
}

TEST_F(DemoPicture, StrokesFollowTheScriptsDrags)
{
    ASSERT_GT(m_touch.strokes.size(), 20u) << "the script draws no line";
    int missed = 0;
    for (const ScreenPoint& p : m_touch.strokes)
        if (!m_pic.Near(p.x, p.y, 4, kStroke)) {
            if (++missed <= 5)
                ADD_FAILURE() << "no stroke near " << p.x << "," << p.y;
        }
    EXPECT_EQ(0, missed) << "of " << m_touch.strokes.size() << " points";
}

TEST_F(DemoPicture, StrokesLieNowhereElse)
{
    // Every stroke pixel is on the outline the drags trace (the corners of
    // the smoothed path may cut inside by a little).
    ASSERT_GE(m_touch.corners.size(), 2u);
    long strokePixels = 0, astray = 0;
    for (int y = 0; y < m_pic.h; ++y)
        for (int x = 0; x < m_pic.w; ++x) {
            if (!(m_pic.At(x, y) == kStroke))
                continue;
            ++strokePixels;
            double best = 1e9;
            const size_t n = m_touch.corners.size();
            for (size_t i = 0; i < n; ++i)
                best = std::min(best, DistanceToSegment(x, y, m_touch.corners[i], m_touch.corners[(i + 1) % n]));
            bool nearCorner = false;
            for (const ScreenPoint& c : m_touch.corners)
                nearCorner = nearCorner || std::hypot(x - c.x, y - c.y) < 90;
            if (best > 6 && !nearCorner)
                ++astray;
        }
    EXPECT_GT(strokePixels, 1000);
    EXPECT_EQ(0, astray) << "stroke pixels away from the script's path";
}

TEST_F(DemoPicture, PressesAndTheRightClickAreMarked)
{
    ASSERT_GE(m_touch.downs.size(), 3u);
    for (const ScreenPoint& p : m_touch.downs)
        EXPECT_TRUE(m_pic.Near(p.x, p.y, 3, kPress)) << "no press mark at " << p.x << "," << p.y;
    ASSERT_EQ(1u, m_touch.stills.size());
    const ScreenPoint c = m_touch.stills[0];
    // The ring around the still press, and no red anywhere else.
    EXPECT_TRUE(m_pic.Near(c.x, c.y, 16, kRightClick)) << "no right click at " << c.x << "," << c.y;
    long redAway = 0;
    for (int y = 0; y < m_pic.h; ++y)
        for (int x = 0; x < m_pic.w; ++x)
            if (m_pic.At(x, y) == kRightClick && std::hypot(x - c.x, y - c.y) > 20)
                ++redAway;
    EXPECT_EQ(0, redAway);
}
