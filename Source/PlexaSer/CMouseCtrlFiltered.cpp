// The Ludo board's pointer: a jitter window of ten reports decides whether
// the pen is held still (hold mode: one report in four moves the pointer, at
// a combination of the cycle's first and last points) or moving freely, and
// a three-point smoothing follows either.
#include "CMouseCtrlBase.h"
#include "MouseMath.h"

namespace {

// Every tenth report of a drag decides again between hold and free mode.
const int kJitterWindow = 10;
const long long kJitterRange = 19;
const double kSmoothWeight = 0.5;

// Per axis trunc((a + b) / 2) + trunc(|a - b| / 2), in 64 bits.
int Combine(int a, int b)
{
    // This comes to the larger of a and b or one below it: a = 100, b = 107 gives 207 / 2 = 103
    // plus 7 / 2 = 3, so 106.
    long long sum = static_cast<long long>(a) + b;
    return mousemath::Trunc(static_cast<double>(sum / 2 + mousemath::Distance(a, b) / 2));
}

} // namespace

// m_bHold survives, so the next contact starts in the mode the last window chose.
void CMouseCtrlBase::ResetFilter()
{
    m_nSmoothState = 0;
    m_nFirstReports = 0;
    m_nHoldPhase = 0;
    m_nReportCount = 0;
}

// Points 100, 120, 140 on one axis give 100, then 110 (keeping the raw 120), then 70 + 30 + 25 =
// 125; after the third point the history holds outputs, not raw reports.
void CMouseCtrlBase::SmoothThree(int x, int y)
{
    const double c = kSmoothWeight;
    if (m_nSmoothState == 0) {
        m_nSmoothState = 1;
        m_nSmoothX2 = x;
        m_nSmoothY2 = y;
        m_ptSmooth = wxPoint(x, y);
    } else if (m_nSmoothState == 1) {
        m_nSmoothState = 2;
        int outX = mousemath::Trunc(c * x + (1 - c) * m_nSmoothX2);
        m_nSmoothX1 = x;
        m_nSmoothY1 = y;
        int outY = mousemath::Trunc(c * y + (1 - c) * m_nSmoothY2);
        m_ptSmooth = wxPoint(outX, outY);
    } else {
        const double h = (1 - c) / 2;
        int outY = mousemath::Trunc(c * y + h * m_nSmoothY1 + h * m_nSmoothY2);
        m_nSmoothY2 = m_nSmoothY1;
        m_nSmoothY1 = outY;
        int outX = mousemath::Trunc(c * x + h * m_nSmoothX1 + h * m_nSmoothX2);
        m_nSmoothX2 = m_nSmoothX1;
        m_nSmoothX1 = outX;
        m_ptSmooth = wxPoint(outX, outY);
    }
    MoveTo(m_ptSmooth.x, m_ptSmooth.y);
}

// Only the fourth report of each cycle moves the pointer; the two between are counted for the
// jitter window but dropped.
void CMouseCtrlBase::HoldCycle(int x, int y)
{
    if (m_nHoldPhase == 0) {
        m_ptHoldFirst = wxPoint(x, y);
        m_nHoldPhase = 1;
    } else if (m_nHoldPhase < 3) {
        ++m_nHoldPhase;
    } else {
        m_ptHoldLast = wxPoint(x, y);
        m_ptHoldOut = wxPoint(Combine(m_ptHoldFirst.x, m_ptHoldLast.x),
                              Combine(m_ptHoldFirst.y, m_ptHoldLast.y));
        SmoothThree(m_ptHoldOut.x, m_ptHoldOut.y);
        m_nHoldPhase = 0;
    }
    ++m_nReportCount;
}

void CMouseCtrlBase::FilterDrag(int x, int y)
{
    // The first drag report after a press goes straight to the pointer, unsmoothed, and sets the
    // count to 1.
    if (m_nFirstReports <= 0) {
        m_nFirstReports = 1;
        MoveTo(x, y);
        ++m_nReportCount;
        return;
    }
    // The report after each decision is the reference; the next decision falls nine reports later,
    // when more than 19 on either axis means free movement.
    if (m_nReportCount == 1) {
        m_ptHoldRef = wxPoint(x, y);
    } else if (m_nReportCount >= kJitterWindow) {
        m_nReportCount = 0;
        bool moved = mousemath::Distance(x, m_ptHoldRef.x) > kJitterRange ||
                     mousemath::Distance(y, m_ptHoldRef.y) > kJitterRange;
        m_bHold = moved ? 0 : 1;
    }
    if (m_bHold == 1) {
        HoldCycle(x, y);
        return;
    }
    m_nHoldPhase = 0;
    SmoothThree(x, y);
    ++m_nReportCount;
}

void CMouseCtrlBase::MouseEventFiltered(int x, int y, int action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // StandardGesture returns false only for a drag step, which goes through the filter.
    if (!StandardGesture(x, y, action))
        FilterDrag(x, y);
    else if (action == MOUSE_UP)
        ResetFilter();
}
