// slatewick-path-picture: draws the pointer's path as the X server received
// it, from a trace of `slatewick-pointer-watch --trace`, into a PNG file of
// the screen's size.
//
//   slatewick-path-picture TRACE PNG
//
// White ground, the screen's edge in grey. Moves with no button held: thin
// grey lines. Strokes (moves with the left button held): thick blue lines.
// Each left press: a green dot. Each right click: a red ring. Prints one line
// saying what it drew.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

const Rgb kGround{255, 255, 255};
const Rgb kEdge{150, 150, 150};
const Rgb kHover{200, 200, 200};
const Rgb kStroke{30, 90, 200};
const Rgb kPress{40, 160, 60};
const Rgb kRightClick{220, 30, 30};

// Holds the picture as packed RGB bytes, three a pixel, row by row from the top, and starts all
// white. Every drawing call goes through Set, which drops pixels that fall off the canvas, so
// shapes may reach past the edges.
class Canvas {
public:
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h * 3)
    {
        for (size_t i = 0; i < m_px.size(); i += 3)
            Put(i, kGround);
    }

    void Dot(int x, int y, int radius, Rgb c)
    {
        // A filled disc: each pixel within radius of the centre, the rim included.
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius)
                    Set(x + dx, y + dy, c);
    }

    void Ring(int x, int y, int radius, int width, Rgb c)
    {
        const int outer = radius + width;
        for (int dy = -outer; dy <= outer; ++dy)
            for (int dx = -outer; dx <= outer; ++dx) {
                const int d2 = dx * dx + dy * dy;
                // Paints only pixels between radius and radius + width from the centre; radius 12
                // and width 3 paint distances 12 to 15.
                if (d2 >= radius * radius && d2 <= outer * outer)
                    Set(x + dx, y + dy, c);
            }
    }

    // A line of dots of `radius` every pixel from (x0, y0) to (x1, y1).
    void Line(int x0, int y0, int x1, int y1, int radius, Rgb c)
    {
        // One point per pixel along the longer axis. From (0,0) to (4,2) the y values are 0, 0, 1,
        // 1, 2, because the division truncates.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            // Zero steps means both ends are the same pixel, which is drawn once without dividing
            // by zero.
            const int x = steps ? x0 + (x1 - x0) * i / steps : x0;
            const int y = steps ? y0 + (y1 - y0) * i / steps : y0;
            if (radius == 0)
                Set(x, y, c);
            else
                Dot(x, y, radius, c);
        }
    }

    void Edge(Rgb c)
    {
        for (int x = 0; x < m_w; ++x) {
            Set(x, 0, c);
            Set(x, m_h - 1, c);
        }
        for (int y = 0; y < m_h; ++y) {
            Set(0, y, c);
            Set(m_w - 1, y, c);
        }
    }

    bool Write(const char* path) const
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(m_w);
        image.height = static_cast<png_uint_32>(m_h);
        image.format = PNG_FORMAT_RGB;
        // A row stride of 0 lets libpng work it out from the width and format; the bytes go out as
        // they lie in m_px.
        const int ok = png_image_write_to_file(&image, path, 0, m_px.data(), 0, nullptr);
        if (!ok)
            std::fprintf(stderr, "slatewick-path-picture: %s: %s\n", path, image.message);
        return ok != 0;
    }

private:
    void Put(size_t i, Rgb c)
    {
        m_px[i] = c.r;
        m_px[i + 1] = c.g;
        m_px[i + 2] = c.b;
    }
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            Put((static_cast<size_t>(y) * m_w + x) * 3, c);
    }

    int m_w, m_h;
    std::vector<unsigned char> m_px;
};

struct Segment {
    int x0, y0, x1, y1;
    bool stroke;
};

struct Mark {
    int x, y;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: slatewick-path-picture TRACE PNG\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "slatewick-path-picture: cannot read %s\n", argv[1]);
        return 1;
    }
    int width = 0, height = 0;
    // x stays -1 until the first motion, so that motion only sets the position and draws no
    // segment.
    int x = -1, y = -1;
    bool leftDown = false;
    std::vector<Segment> segments;
    std::vector<Mark> presses, rightClicks;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string what;
        f >> what;
        if (what == "screen") {
            // A later screen line replaces an earlier one.
            f >> width >> height;
        } else if (what == "motion") {
            int nx, ny;
            if (!(f >> nx >> ny))
                continue;
            if (x >= 0)
                segments.push_back({x, y, nx, ny, leftDown});
            x = nx;
            y = ny;
        } else if (what == "press" || what == "release") {
            int button = 0;
            f >> button;
            const bool press = what == "press";
            // Only button 1 changes the stroke state. Button 3 leaves a mark, and only on press;
            // other buttons are ignored.
            if (button == 1) {
                leftDown = press;
                if (press)
                    presses.push_back({x, y});
            } else if (button == 3 && press) {
                rightClicks.push_back({x, y});
            }
        }
    }
    // The screen size comes only from the trace; with none, or with one past 16384 on a side, no
    // canvas is made.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "slatewick-path-picture: %s names no screen size\n", argv[1]);
        return 1;
    }
    Canvas canvas(width, height);
    canvas.Edge(kEdge);
    int strokes = 0;
    // Grey moves are drawn first so the blue strokes drawn after cover them where they cross.
    // Press dots and right-click rings come last and sit on top.
    for (const Segment& s : segments)
        if (!s.stroke)
            canvas.Line(s.x0, s.y0, s.x1, s.y1, 0, kHover);
    for (const Segment& s : segments)
        if (s.stroke) {
            canvas.Line(s.x0, s.y0, s.x1, s.y1, 2, kStroke);
            // strokes counts blue segments, not separate strokes.
            ++strokes;
        }
    for (const Mark& m : presses)
        canvas.Dot(m.x, m.y, 7, kPress);
    for (const Mark& m : rightClicks)
        canvas.Ring(m.x, m.y, 12, 3, kRightClick);
    if (!canvas.Write(argv[2]))
        return 1;
    std::printf("picture: %s (%dx%d): %d stroke moves in blue, %zu left presses as green dots, "
                "%zu right clicks as red rings, moves without a button in grey\n",
                argv[2], width, height, strokes, presses.size(), rightClicks.size());
    return 0;
}
