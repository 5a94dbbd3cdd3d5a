// The perspective conversion: per-cell transforms, the cell lookup and the
// extension of the outer cells to the board's edges.
#include "CConversionATF.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace perspective {

namespace {

// Twice the signed area of the triangle a, b, c.
double Cross(const double a[2], const double b[2], const double c[2])
{
    // Positive when c lies counterclockwise of a->b in a y-up frame and zero when the three points
    // are collinear; for a=(0,0), b=(1,0), c=(0,1) it gives 1*1-0*0 = 1.
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

double Dist(const double a[2], const double b[2])
{
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

// Relative size below which a pivot or an area counts as zero.
const double kTiny = 1e-9;

} // namespace

// The four triples are every way of choosing three of four corners. The cross product is judged
// against Dist(a,b)*Dist(a,c), so the test does not depend on the coordinates' scale; coincident
// corners give scale 0 and cross 0, and 0 <= 0 reports them as collinear, as does a non-finite
// scale.
bool HasCollinearCorners(const double q[4][2])
{
    static const int kTriples[4][3] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 1}};
    for (const auto& t : kTriples) {
        const double* a = q[t[0]];
        const double* b = q[t[1]];
        const double* c = q[t[2]];
        const double scale = Dist(a, b) * Dist(a, c);
        if (!std::isfinite(scale) || std::fabs(Cross(a, b, c)) <= kTiny * scale)
            return true;
    }
    return false;
}

// Multiplying the projective formula by its denominator gives two linear equations per corner, x
// h0 + y h1 + h2 - x u h6 - y u h7 = u and the same for v with h3..h5. The 8x9 augmented matrix
// holds them with the right-hand side in column 8.
bool FitCell(const double board[4][2], const double screen[4][2], double h[8])
{
    if (HasCollinearCorners(board) || HasCollinearCorners(screen))
        return false;
    double a[8][9];
    for (int k = 0; k < 4; ++k) {
        const double x = board[k][0], y = board[k][1];
        const double u = screen[k][0], v = screen[k][1];
        const double r1[9] = {x, y, 1, 0, 0, 0, -x * u, -y * u, u};
        const double r2[9] = {0, 0, 0, x, y, 1, -x * v, -y * v, v};
        std::memcpy(a[k], r1, sizeof r1);
        std::memcpy(a[4 + k], r2, sizeof r2);
    }
    // The pivot cutoff is kTiny times the largest coefficient, so it grows with the data; with x =
    // 3200 and u = 1920 a product entry of 6,144,000 makes the cutoff about 0.006.
    double largest = 0.0;
    for (auto& row : a)
        for (int j = 0; j < 8; ++j)
            largest = std::fmax(largest, std::fabs(row[j]));

    // Gauss-Jordan with full pivoting: the largest remaining entry (the later
    // one in row-major order on a tie) becomes the pivot; the column
    // interchanges are undone at the end.
    int colOf[8];
    for (int j = 0; j < 8; ++j)
        colOf[j] = j;
    for (int step = 0; step < 8; ++step) {
        int pr = step, pc = step;
        double best = -1.0;
        for (int i = step; i < 8; ++i)
            for (int j = step; j < 8; ++j)
                if (std::fabs(a[i][j]) >= best) {
                    best = std::fabs(a[i][j]);
                    pr = i;
                    pc = j;
                }
        // Written negated so a comparison involving NaN also rejects the cell.
        if (!(best > kTiny * largest))
            return false;
        if (pr != step)
            for (int j = 0; j < 9; ++j)
                std::swap(a[pr][j], a[step][j]);
        if (pc != step) {
            for (auto& row : a)
                std::swap(row[pc], row[step]);
            // colOf[j] names the unknown now held in column j, so row j's final right-hand side
            // belongs to unknown colOf[j].
            std::swap(colOf[pc], colOf[step]);
        }
        const double p = a[step][step];
        for (int j = 0; j < 9; ++j)
            a[step][j] /= p;
        // Clearing the pivot column above and below the pivot leaves the left 8x8 block as the
        // identity, so column 8 holds the solution without back-substitution.
        for (int i = 0; i < 8; ++i) {
            if (i == step || a[i][step] == 0.0)
                continue;
            const double f = a[i][step];
            for (int j = 0; j < 9; ++j)
                a[i][j] -= f * a[step][j];
        }
    }
    // The solution goes to a local first, so h stays untouched when any value is not finite.
    double out[8];
    for (int j = 0; j < 8; ++j) {
        out[colOf[j]] = a[j][8];
        if (!std::isfinite(a[j][8]))
            return false;
    }
    std::memcpy(h, out, sizeof out);
    return true;
}

bool Apply(const double h[8], double x, double y, double& sx, double& sy)
{
    // w is the shared denominator and is zero on the transform's vanishing line; an affine cell
    // has h6 = h7 = 0 and thus w = 1.
    const double w = h[6] * x + h[7] * y + 1.0;
    if (w == 0.0)
        return false;
    sx = (h[0] * x + h[1] * y + h[2]) / w;
    sy = (h[3] * x + h[4] * y + h[5]) / w;
    return std::isfinite(sx) && std::isfinite(sy);
}

// Casts a ray toward +x and counts edge crossings; the long long products stay exact for any int
// coordinates.
bool InQuad(int x, int y, const int q[4][2])
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const long long xi = q[i][0], yi = q[i][1], xj = q[j][0], yj = q[j][1];
        // On the edge from j to i: collinear and within its bounding box.
        const long long cross = (xi - xj) * (y - yj) - (yi - yj) * (x - xj);
        if (cross == 0 && x >= std::min(xi, xj) && x <= std::max(xi, xj) &&
            y >= std::min(yi, yj) && y <= std::max(yi, yj))
            return true;
        // The half-open test counts a vertex lying exactly at height y for only one of its two
        // edges, so a ray through a corner toggles once.
        if ((yi > y) != (yj > y)) {
            // x of the edge at height y, compared without division.
            const long long lhs = (x - xi) * (yj - yi);
            const long long rhs = (xj - xi) * (y - yi);
            // Multiplying "x left of the edge" by (yj - yi) flips the inequality when that
            // difference is negative, hence the two comparisons.
            if ((yj - yi) > 0 ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace perspective

// What Update keeps to fall back on when it refuses a grid.
struct CConversionATF::Saved {
    double board[MAX_DOTS][2];
    double screen[MAX_DOTS][2];
    int dotNum, cols, rows, cells;
    WorkRect rc;
    double coef[MAX_CELLS][8];
};

CConversionATF::CConversionATF(const wxString& workType, const wxString& section)
    : CConversionBase(workType, section), m_nCells(0), m_bRefused(false)
{
    std::memset(m_Coef, 0, sizeof m_Coef);
}

CConversionATF::~CConversionATF()
{
    std::printf("******in CConversionATF::~CConversionATF()\n");
    std::fflush(stdout);
}

// Dots are stored column by column, m_nRows per column. The corners go round the cell as (c,r),
// (c+1,r), (c+1,r+1), (c,r+1), the cyclic order InQuad needs; with 3 rows, cell (1,0) gives dots
// 3, 6, 7, 4.
int CConversionATF::CornerDot(int c, int r, int k) const
{
    switch (k) {
    case 0: return c * m_nRows + r;
    case 1: return (c + 1) * m_nRows + r;
    case 2: return (c + 1) * m_nRows + r + 1;
    default: return c * m_nRows + r + 1;
    }
}

void CConversionATF::Update()
{
    Saved prev;
    // The board dots saved here are the edge-extended ones of the last accepted fit, so a restore
    // keeps them consistent with the restored coefficients.
    std::memcpy(prev.board, m_BoardDot, sizeof prev.board);
    std::memcpy(prev.screen, m_ScreenDot, sizeof prev.screen);
    std::memcpy(prev.coef, m_Coef, sizeof prev.coef);
    prev.dotNum = m_DotNum;
    prev.cols = m_nCols;
    prev.rows = m_nRows;
    prev.cells = m_nCells;
    prev.rc = m_rcWork;

    CConversionBase::Update();
    std::printf("CConversionATF::Update()\n");
    std::fflush(stdout);
    // Fit sets the flag only on refusal, so it must be cleared first.
    m_bRefused = false;
    Fit();
    if (!m_bRefused)
        return;
    std::memcpy(m_BoardDot, prev.board, sizeof prev.board);
    std::memcpy(m_ScreenDot, prev.screen, sizeof prev.screen);
    std::memcpy(m_Coef, prev.coef, sizeof prev.coef);
    m_DotNum = prev.dotNum;
    m_nCols = prev.cols;
    m_nRows = prev.rows;
    m_nCells = prev.cells;
    m_rcWork = prev.rc;
}

void CConversionATF::Fit()
{
    // An incomplete grid leaves zero cells, so every conversion fails, but it does not set
    // m_bRefused and therefore replaces the previous calibration.
    m_nCells = 0;
    if (m_nCols < 2 || m_nRows < 2 || m_nCols * m_nRows > m_DotNum) {
        std::printf("**Quendor**no complete calibration grid (%d dots), nothing is converted\n",
                    m_DotNum);
        std::fflush(stdout);
        return;
    }
    // Cells are fitted into a local array and copied only after all succeed, so a refusal never
    // leaves partial transforms; cell numbering is column-major, cell = c*(m_nRows-1)+r.
    double coef[MAX_CELLS][8];
    int cell = 0;
    for (int c = 0; c + 1 < m_nCols; ++c) {
        for (int r = 0; r + 1 < m_nRows; ++r, ++cell) {
            double board[4][2], screen[4][2];
            for (int k = 0; k < 4; ++k) {
                const int d = CornerDot(c, r, k);
                board[k][0] = m_BoardDot[d][0];
                board[k][1] = m_BoardDot[d][1];
                screen[k][0] = m_ScreenDot[d][0];
                screen[k][1] = m_ScreenDot[d][1];
            }
            if (!perspective::FitCell(board, screen, coef[cell])) {
                std::printf("**Quendor**calibration refused: the cell of column %d, row %d has "
                            "three corners on one line; the previous calibration stays\n",
                            c, r);
                std::fflush(stdout);
                m_bRefused = true;
                return;
            }
        }
    }
    std::memcpy(m_Coef, coef, sizeof(double) * 8 * cell);
    m_nCells = cell;
    ExtendEdges();
}

// Runs after fitting, so the transforms come from measured dots and only the lookup quadrilaterals
// move. Comparing the first and last dot tells whether an axis runs against dot order; if dot 0
// has y 2000 and the last dot y 300, each column's first dot gets y 2400 and its last dot y 0.
void CConversionATF::ExtendEdges()
{
    const int last = m_nCols * m_nRows - 1;
    const bool yDown = m_BoardDot[0][1] > m_BoardDot[last][1];
    const bool xLeft = m_BoardDot[0][0] > m_BoardDot[last][0];
    for (int c = 0; c < m_nCols; ++c) {
        m_BoardDot[c * m_nRows][1] = yDown ? BOARD_HEIGHT : 0;
        m_BoardDot[c * m_nRows + m_nRows - 1][1] = yDown ? 0 : BOARD_HEIGHT;
    }
    for (int r = 0; r < m_nRows; ++r) {
        m_BoardDot[r][0] = xLeft ? BOARD_WIDTH : 0;
        m_BoardDot[(m_nCols - 1) * m_nRows + r][0] = xLeft ? 0 : BOARD_WIDTH;
    }
}

bool CConversionATF::ConvertTo(const double pt[2], int out[2]) const
{
    FollowScreen();
    // The 1e9 bound keeps the int casts below within range.
    if (m_nCells == 0 || !std::isfinite(pt[0]) || !std::isfinite(pt[1]) ||
        std::fabs(pt[0]) > 1e9 || std::fabs(pt[1]) > 1e9)
        return false;
    // Both the cell lookup and the transform use the truncated coordinates, and the first
    // column-major cell that holds the point wins, so a point on a shared edge goes to the earlier
    // cell.
    const int x = static_cast<int>(pt[0]);
    const int y = static_cast<int>(pt[1]);
    int cell = 0;
    for (int c = 0; c + 1 < m_nCols; ++c) {
        for (int r = 0; r + 1 < m_nRows; ++r, ++cell) {
            int q[4][2];
            for (int k = 0; k < 4; ++k) {
                const int d = CornerDot(c, r, k);
                q[k][0] = static_cast<int>(m_BoardDot[d][0]);
                q[k][1] = static_cast<int>(m_BoardDot[d][1]);
            }
            if (!perspective::InQuad(x, y, q))
                continue;
            double sx, sy;
            // A point the transform sends to infinity (or off any screen)
            // is dropped rather than turned into a pixel.
            if (!perspective::Apply(m_Coef[cell], x, y, sx, sy) || std::fabs(sx) > 1e9 ||
                std::fabs(sy) > 1e9)
                return false;
            out[0] = static_cast<int>(sx);
            out[1] = static_cast<int>(sy);
            // Truncated pixels are accepted up to and including the screen width and height
            // themselves.
            return out[0] >= 0 && out[0] <= m_nScreenWidth && out[1] >= 0 &&
                   out[1] <= m_nScreenHeight;
        }
    }
    return false;
}

ScreenPoint CConversionATF::Convert(const double pt[2]) const
{
    int out[2] = {0, 0};
    // Failure returns (0,0), which cannot be told from a real origin point; ConvertTo reports it
    // separately.
    if (!ConvertTo(pt, out))
        return {0, 0};
    return {out[0], out[1]};
}
