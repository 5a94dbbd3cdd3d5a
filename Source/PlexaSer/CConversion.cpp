#include "CConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Results are held within this many pixels of the screen origin before they
// become ints, so a wildly extrapolated point cannot overflow.
const double kPixelLimit = 1000000.0;

double Distance(double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

CConversion::CConversion(const wxString& workType, const wxString& section)
    : CConversionBase(workType, section)
{
}

int CConversion::RoundPixel(double v)
{
    const double t = std::trunc(v);
    int n = static_cast<int>(t);
    if (v - t > 0.5)
        ++n;
    return n;
}

ScreenPoint CConversion::Convert(const double pt[2]) const
{
    FollowScreen();
    const double x = pt[0];
    const double y = pt[1];
    const Cell c = SelectCell(x, y);
    double sx = 0.0;
    double sy = 0.0;
    if (!Interpolate(c, x, y, sx, sy))
        return NearestTarget(c, x, y);
    return KeepOnMonitor({RoundPixel(std::clamp(sx, -kPixelLimit, kPixelLimit)),
                          RoundPixel(std::clamp(sy, -kPixelLimit, kPixelLimit))});
}

// A board on one monitor never sends the pointer onto another: a touch
// beyond the outer marks stops at the monitor's edge. On the whole screen
// the point is left as it is (the X server holds the pointer on the screen).
ScreenPoint CConversion::KeepOnMonitor(ScreenPoint p) const
{
    if (!MapsToMonitor())
        return p;
    const ScreenRect& t = m_rcTarget;
    p.x = std::clamp(p.x, t.x, t.x + t.width - 1);
    p.y = std::clamp(p.y, t.y, t.y + t.height - 1);
    return p;
}

CConversion::Cell CConversion::SelectCell(double x, double y) const
{
    if (m_DotNum == 4)
        return SelectCell4();
    if (m_DotNum == 20)
        return SelectCell20(x, y);
    return SelectCell9(x, y);
}

CConversion::Cell CConversion::SelectCell4() const
{
    return {0, 1, 2, 3};
}

// Nine dots, 3 x 3 around the centre dot 4; the centre lines belong to the
// upper-left cells.
CConversion::Cell CConversion::SelectCell9(double x, double y) const
{
    const double cx = m_BoardDot[4][0];
    const double cy = m_BoardDot[4][1];
    if (x <= cx)
        return y <= cy ? Cell{0, 1, 3, 4} : Cell{1, 2, 4, 5};
    return y <= cy ? Cell{3, 4, 6, 7} : Cell{4, 5, 7, 8};
}

// Twenty dots, five columns of four: cell (c, r) has its top-left corner at
// dot 4c + r. The interior dots' lines belong to the lower-right cells.
CConversion::Cell CConversion::SelectCell20(double x, double y) const
{
    const double (*d)[2] = m_BoardDot;
    int col = -1;
    int row = -1;
    if (x < d[5][0] && y < d[5][1]) {
        col = 0; row = 0;
    } else if (x < d[5][0] && d[5][1] <= y && y < d[6][1]) {
        col = 0; row = 1;
    } else if (x < d[6][0] && y >= d[6][1]) {
        col = 0; row = 2;
    } else if (d[5][0] <= x && x < d[9][0] && y < d[9][1]) {
        col = 1; row = 0;
    } else if (d[5][0] <= x && x < d[9][0] && d[9][1] <= y && y < d[10][1]) {
        col = 1; row = 1;
    } else if (d[6][0] <= x && x < d[10][0] && y >= d[10][1]) {
        col = 1; row = 2;
    } else if (d[9][0] <= x && x < d[13][0] && y < d[13][1]) {
        col = 2; row = 0;
    } else if (d[9][0] <= x && x < d[13][0] && d[13][1] <= y && y < d[14][1]) {
        col = 2; row = 1;
    } else if (d[10][0] <= x && x < d[14][0] && y >= d[14][1]) {
        col = 2; row = 2;
    } else if (x >= d[13][0] && y < d[13][1]) {
        col = 3; row = 0;
    } else if (x >= d[13][0] && d[13][1] <= y && y < d[14][1]) {
        col = 3; row = 1;
    } else if (x >= d[14][0] && y >= d[14][1]) {
        col = 3; row = 2;
    } else {
        return NearestCell20(x, y);
    }
    const int tl = 4 * col + row;
    return {tl, tl + 1, tl + 4, tl + 5};
}

// A strongly skewed grid can leave a point outside all twelve tests; it then
// takes the cell whose centre lies nearest.
CConversion::Cell CConversion::NearestCell20(double x, double y) const
{
    const double (*d)[2] = m_BoardDot;
    int best = 0;
    double bestDist = std::numeric_limits<double>::infinity();
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row) {
            const int tl = 4 * col + row;
            const double mx = (d[tl][0] + d[tl + 1][0] + d[tl + 4][0] + d[tl + 5][0]) / 4.0;
            const double my = (d[tl][1] + d[tl + 1][1] + d[tl + 4][1] + d[tl + 5][1]) / 4.0;
            const double dist = Distance(x, y, mx, my);
            if (dist < bestDist) {
                bestDist = dist;
                best = tl;
            }
        }
    }
    return {best, best + 1, best + 4, best + 5};
}

// Maps (x, y) inside cell c. Returns false, leaving sx and sy unset, when the
// cell is degenerate (a vertical or zero-length edge, equal screen x at both
// ends of an edge, top and bottom edges crossing at x) or the result is not
// a finite number.
bool CConversion::Interpolate(const Cell& c, double x, double y, double& sx, double& sy) const
{
    const double* tl = m_BoardDot[c.tl];
    const double* bl = m_BoardDot[c.bl];
    const double* tr = m_BoardDot[c.tr];
    const double* br = m_BoardDot[c.br];
    const double tlSx = m_ScreenDot[c.tl][0], tlSy = m_ScreenDot[c.tl][1];
    const double blSx = m_ScreenDot[c.bl][0];
    const double trSx = m_ScreenDot[c.tr][0];
    const double brSx = m_ScreenDot[c.br][0], brSy = m_ScreenDot[c.br][1];

    const double topDx = tr[0] - tl[0];
    const double botDx = br[0] - bl[0];
    if (topDx == 0.0 || botDx == 0.0 || tlSx == trSx || blSx == brSx)
        return false;
    const double topSlope = (tr[1] - tl[1]) / topDx;
    const double botSlope = (br[1] - bl[1]) / botDx;
    const double yTop = x * topSlope + (tl[1] - topSlope * tl[0]);
    const double yBot = x * botSlope + (bl[1] - botSlope * bl[0]);

    const double sTop = Distance(tl[0], tl[1], tr[0], tr[1]) / std::fabs(tlSx - trSx);
    const double sBot = Distance(bl[0], bl[1], br[0], br[1]) / std::fabs(brSx - blSx);
    double dTop = Distance(tl[0], tl[1], x, yTop);
    if (x < tl[0])
        dTop = -dTop;
    double dBot = Distance(br[0], br[1], x, yBot);
    if (x < br[0])
        dBot = -dBot;
    const double xt = tlSx + dTop / sTop;
    const double xb = brSx + dBot / sBot;

    if (y == yBot) {
        sx = xb;
        sy = brSy;
    } else {
        if (yBot == yTop)
            return false;
        const double r = (y - yTop) / (yBot - y);
        sx = (xt + xb * r) / (r + 1);
        sy = (brSy * r + tlSy) / (r + 1);
    }
    return std::isfinite(sx) && std::isfinite(sy);
}

// The safe result for a degenerate cell: the screen target of the cell's
// corner nearest to the point.
ScreenPoint CConversion::NearestTarget(const Cell& c, double x, double y) const
{
    const int corners[4] = {c.tl, c.bl, c.tr, c.br};
    int best = c.tl;
    double bestDist = std::numeric_limits<double>::infinity();
    for (int k : corners) {
        const double dist = Distance(x, y, m_BoardDot[k][0], m_BoardDot[k][1]);
        if (dist < bestDist) {
            bestDist = dist;
            best = k;
        }
    }
    return {static_cast<int>(m_ScreenDot[best][0]), static_cast<int>(m_ScreenDot[best][1])};
}
