#include "CConversionBase.h"
#include "ScreenGeometry.h"

#include "BoardTraits.h"
#include "CConfigXML.h"
#include "CConversion.h"
#include "CConversionATF.h"
#include "MarkLayout.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Board range of the camera boards, in board units.
const int kCameraBoardWidth = 3200;
const int kCameraBoardHeight = 2400;

// Dots used when the settings file cannot be read: the corners of a board
// reporting about 0..32767 on both axes, column by column.
const double kDefaultDots[4][2] = {
    {1000.0, 500.0}, {1000.0, 32000.0}, {32000.0, 500.0}, {32000.0, 32000.0}};

} // namespace

CConversionBase::CConversionBase(const wxString& workType, const wxString& section)
    : m_DotNum(0), m_strWorkType(workType), m_strSection(section), m_nScreenWidth(0),
      m_nScreenHeight(0), m_nRows(0), m_nCols(0), m_rcWork{0, 0, 0, 0}, m_rcTarget{0, 0, 0, 0},
      m_nGeometryGeneration(ScreenGeometryGeneration())
{
    std::memset(m_BoardDot, 0, sizeof m_BoardDot);
    std::memset(m_ScreenDot, 0, sizeof m_ScreenDot);
}

CConversionBase::~CConversionBase() = default;

void CConversionBase::Init()
{
    ReadScreenSize();
    Update();
}

void CConversionBase::FollowScreen() const
{
    if (ScreenGeometryGeneration() == m_nGeometryGeneration)
        return;
    // Only the converting thread loads and uses the conversion, so it may
    // load itself again here although a point's conversion reads it only.
    const_cast<CConversionBase*>(this)->Init();
}

bool CConversionBase::MapsToMonitor() const
{
    return IsMonitorTarget(ScreenGeometry{m_nScreenWidth, m_nScreenHeight, m_rcTarget});
}

// The screen size and target rectangle as the main thread last published
// them.
void CConversionBase::ReadScreenSize()
{
    // Taken first: a geometry published meanwhile is followed later.
    m_nGeometryGeneration = ScreenGeometryGeneration();
    const ScreenGeometry g = CurrentScreenGeometry();
    if (g.nScreenWidth <= 0 || g.nScreenHeight <= 0) {
        std::printf("**Quendor**cannot open the X display, screen size unknown\n");
        std::fflush(stdout);
        return;
    }
    m_nScreenWidth = g.nScreenWidth;
    m_nScreenHeight = g.nScreenHeight;
    m_rcTarget = g.rcTarget;
}

void CConversionBase::Update()
{
    LoadDots();
    MakeScreenDots();
    if (HasHabit(m_strWorkType, HABIT_CAMERA_CONVERSION))
        ComputeWorkRect();
}

void CConversionBase::LoadDots()
{
    std::printf("**Quendor**m_strWorkType>>%s\n", (const char*)m_strWorkType.utf8_str());
    std::fflush(stdout);
    CConfigXML cfg;
    if (!cfg.Open(CONFIG_XML_PATH)) {
        m_DotNum = 4;
        std::memcpy(m_BoardDot, kDefaultDots, sizeof kDefaultDots);
        return;
    }
    const wxScopedCharBuffer wt = m_strWorkType.utf8_str();
    const wxScopedCharBuffer item = m_strSection.utf8_str();
    if (!cfg.ReadInt(wt.data(), item.data(), "dotNum", &m_DotNum, 0))
        m_DotNum = 0;
    if (m_DotNum < 0 || m_DotNum > MAX_DOTS) {
        std::printf("**Quendor**dotNum %d out of range, using %d\n", m_DotNum,
                    std::clamp(m_DotNum, 0, static_cast<int>(MAX_DOTS)));
        std::fflush(stdout);
        m_DotNum = std::clamp(m_DotNum, 0, static_cast<int>(MAX_DOTS));
    }
    // Dots beyond the count are cleared so an earlier, larger grid leaves
    // nothing behind.
    for (int k = m_DotNum; k < MAX_DOTS; ++k)
        m_BoardDot[k][0] = m_BoardDot[k][1] = 0.0;
    if (m_DotNum > 0)
        cfg.ReadDoublePairs(wt.data(), item.data(), "dot", m_DotNum, &m_BoardDot[0][0]);
    cfg.Close();
}

void CConversionBase::MakeScreenDots()
{
    std::printf("**Quendor**m_DotNum>>%d\n", m_DotNum);
    MarkLayout(m_DotNum, m_nCols, m_nRows);
    // Without a target of its own the conversion maps onto the whole screen.
    if (m_rcTarget.width <= 0 || m_rcTarget.height <= 0)
        m_rcTarget = {0, 0, m_nScreenWidth, m_nScreenHeight};
    for (int k = 0; k < m_nCols * m_nRows; ++k) {
        const ScreenPoint p = MarkPosition(m_rcTarget, m_DotNum, k);
        m_ScreenDot[k][0] = p.x;
        m_ScreenDot[k][1] = p.y;
    }
    for (int k = 0; k < m_DotNum; ++k)
        std::printf("**Quendor**Pos%d>>(%d,%d)\n", k, static_cast<int>(m_ScreenDot[k][0]),
                    static_cast<int>(m_ScreenDot[k][1]));
    std::fflush(stdout);
}

namespace {

// Smallest and largest value of one axis over `count` dots starting at
// `first`, `step` dots apart.
void AxisRange(const double (*dots)[2], int axis, int first, int step, int count, double& lo,
               double& hi)
{
    lo = hi = dots[first][axis];
    for (int n = 1; n < count; ++n) {
        const double v = dots[first + n * step][axis];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

int TenthsOf(double v)
{
    // A stored mark that is not a number gives no edge, and one beyond any
    // board is held at the int range, instead of an undefined conversion.
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, static_cast<double>(-INT_MAX), static_cast<double>(INT_MAX));
    return static_cast<int>(std::lround(static_cast<int>(v) / 10.0));
}

} // namespace

// The board area a camera board should watch: the span of the outer marks
// widened by 2.3 (horizontally) and 2.5 (vertically) widths of the 4 % screen
// border that lies outside them, bounded by the board range.
void CConversionBase::ComputeWorkRect()
{
    if (m_DotNum < 1 || m_nCols * m_nRows > m_DotNum) {
        // No complete grid: watch the whole board.
        m_rcWork = {TenthsOf(kCameraBoardWidth), 0, 0, TenthsOf(kCameraBoardHeight)};
        return;
    }
    const int last = m_DotNum - 1;
    const int lastCol = (m_nCols - 1) * m_nRows;
    double lo = 0, hi = 0, a = 0, b = 0;
    const bool xGrows = m_BoardDot[last][0] > m_BoardDot[0][0];
    AxisRange(m_BoardDot, 0, xGrows ? 0 : lastCol, 1, m_nRows, lo, a);
    AxisRange(m_BoardDot, 0, xGrows ? lastCol : 0, 1, m_nRows, b, hi);
    const double xMin = std::trunc(lo), xMax = std::trunc(hi);
    const double mx = std::fabs(xMax - xMin) / 0.92 * 0.04 * 2.3;
    const double left = xMin - mx > 0 ? xMin - mx : 0;
    const double right = xMax + mx < kCameraBoardWidth ? xMax + mx : kCameraBoardWidth;

    const bool yGrows = m_BoardDot[last][1] > m_BoardDot[0][1];
    AxisRange(m_BoardDot, 1, yGrows ? 0 : m_nRows - 1, m_nRows, m_nCols, lo, a);
    AxisRange(m_BoardDot, 1, yGrows ? m_nRows - 1 : 0, m_nRows, m_nCols, b, hi);
    const double yMin = std::trunc(lo), yMax = std::trunc(hi);
    const double my = std::fabs(yMax - yMin) / 0.92 * 0.04 * 2.5;
    const double top = yMin - my > 0 ? yMin - my : 0;
    const double bottom = yMax + my < kCameraBoardHeight ? yMax + my : kCameraBoardHeight;

    m_rcWork = {TenthsOf(right), TenthsOf(left), TenthsOf(top), TenthsOf(bottom)};
}

bool CConversionBase::ConvertTo(const double pt[2], int out[2]) const
{
    const ScreenPoint p = Convert(pt);
    out[0] = p.x;
    out[1] = p.y;
    return true;
}

ScreenPoint CConversionBase::Convert(const BoardPoint& pt) const
{
    const double xy[2] = {pt.x, pt.y};
    return Convert(xy);
}

bool CConversionBase::ConvertTo(const BoardPoint& pt, ScreenPoint& out) const
{
    const double xy[2] = {pt.x, pt.y};
    int o[2] = {out.x, out.y};
    const bool ok = ConvertTo(xy, o);
    out.x = o[0];
    out.y = o[1];
    return ok;
}

BoardPoint CConversionBase::GetBoardDot(int k) const
{
    if (k < 0 || k >= MAX_DOTS)
        return {0.0, 0.0};
    return {m_BoardDot[k][0], m_BoardDot[k][1]};
}

BoardPoint CConversionBase::GetScreenDot(int k) const
{
    if (k < 0 || k >= MAX_DOTS)
        return {0.0, 0.0};
    return {m_ScreenDot[k][0], m_ScreenDot[k][1]};
}

std::unique_ptr<CConversionBase> CreateConversion(const wxString& workType,
                                                  const wxString& section)
{
    if (HasHabit(workType, HABIT_CAMERA_CONVERSION))
        return std::make_unique<CConversionATF>(workType, section);
    return std::make_unique<CConversion>(workType, section);
}
