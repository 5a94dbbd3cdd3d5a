// Pen numbering for camera boards.
#include "CPenTracker.h"

#include <cmath>
#include <cstring>

namespace {

// Slot order of a pen record; kStateSlot maps pen index 0 or 1 to its state slot.
enum { OUT_X1, OUT_Y1, OUT_STATE1, OUT_X2, OUT_Y2, OUT_STATE2 };
const int kStateSlot[2] = {OUT_STATE1, OUT_STATE2};

double Distance(CamPoint a, CamPoint b)
{
    // Differences and their squares are taken in 64 bits so large coordinates cannot overflow int.
    const long long dx = a.x - b.x;
    const long long dy = a.y - b.y;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

// Camera pixels to tenths, halves away from zero.
CamPoint Tenths(double x, double y)
{
    // With halves rounded away from zero, 3.25 becomes 33 and -3.25 becomes -33.
    return CamPoint{static_cast<int>(std::lround(10.0 * x)),
                    static_cast<int>(std::lround(10.0 * y))};
}

} // namespace

CPenTracker::CPenTracker()
{
    Reset();
}

void CPenTracker::Reset()
{
    std::memset(m_Pen, 0, sizeof m_Pen);
}

void CPenTracker::Take(int k, CamPoint p)
{
    // Start leaves ptPrev alone, so a new pen's first point pairs with an old ptPrev; Reference
    // avoids predicting from it while nCount is 1.
    m_Pen[k].ptPrev = m_Pen[k].ptCur;
    Start(k, p);
}

void CPenTracker::Start(int k, CamPoint p)
{
    m_Pen[k].ptCur = p;
    m_Pen[k].nCount += 1;
    m_Pen[k].nState = PEN_DOWN;
}

CamPoint CPenTracker::Predicted(int k) const
{
    const PenTrack& t = m_Pen[k];
    // Linear extrapolation: prev (100, 100) and cur (110, 105) predict (120, 110).
    return CamPoint{2 * t.ptCur.x - t.ptPrev.x, 2 * t.ptCur.y - t.ptPrev.y};
}

CamPoint CPenTracker::Reference(int k) const
{
    return m_Pen[k].nCount == 1 ? m_Pen[k].ptCur : Predicted(k);
}

void CPenTracker::TrackPens(const CamPoint* a, const CamPoint* b)
{
    // A lone spot is always handled as a; with no spot, every down pen is marked released, to be
    // reported once.
    if (!a) {
        a = b;
        b = nullptr;
    }
    if (a && b) {
        TwoSpots(*a, *b);
    } else if (a) {
        OneSpot(*a);
    } else {
        for (PenTrack& t : m_Pen) {
            if (t.nState == PEN_DOWN)
                t.nState = PEN_RELEASED;
        }
    }
}

void CPenTracker::OneSpot(CamPoint a)
{
    // On a tie pen 0 keeps the spot.
    if (Down(0) && Down(1)) {
        // The pen whose prediction is farther loses its spot.
        const bool first = Distance(Predicted(1), a) >= Distance(Predicted(0), a);
        Take(first ? 0 : 1, a);
        m_Pen[first ? 1 : 0].nState = PEN_RELEASED;
    } else if (Down(0) || Down(1)) {
        const int k = Down(0) ? 0 : 1;
        // Points from Report are in tenths, so 500 is 50 camera pixels.
        if (m_Pen[k].nCount == 1 || Distance(Predicted(k), a) < kSamePenDistance) {
            Take(k, a);
        } else if (k == 0) {
            Take(1, a); // a second pen landed; pen 1 stays where it was
        } else {
            Take(0, a);
            m_Pen[1].nState = PEN_RELEASED;
        }
    } else {
        Start(0, a);
    }
}

void CPenTracker::TwoSpots(CamPoint a, CamPoint b)
{
    if (!Down(0) && !Down(1)) {
        Start(0, a);
        Start(1, b);
        return;
    }
    // The lowest-numbered down pen chooses: it keeps a unless b is strictly closer to its
    // reference.
    const int k = Down(0) ? 0 : 1;
    const CamPoint r = Reference(k);
    const bool keepsA = Distance(r, b) >= Distance(r, a);
    if (keepsA) {
        Take(k, a);
        Take(1 - k, b);
    } else if (k == 0 && !Down(1)) {
        Take(0, b);
        Start(1, a);
        // Pen 1 gets b as its previous point, so its prediction extends from b through a.
        m_Pen[1].ptPrev = b;
    } else {
        Take(k, b);
        Take(1 - k, a);
    }
}

void CPenTracker::Report(const CamDetection& record, int out[6])
{
    std::memset(out, 0, 6 * sizeof(int));
    // Key records set both state slots to 8 or 9 and return before the positions, so every x and y
    // stays 0.
    if (IsMarker(record, kMarkerFrontKey) || IsMarker(record, kMarkerBackKey)) {
        const int state = IsMarker(record, kMarkerFrontKey) ? STATE_FRONT_KEY : STATE_BACK_KEY;
        out[OUT_STATE1] = out[OUT_STATE2] = state;
        return;
    }
    if (IsMarker(record, kMarkerRelease))
        ReportRelease(out);
    else
        ReportDetection(record, out);
    ReportPositions(out);
}

void CPenTracker::ReportRelease(int out[6])
{
    // Only pens still down report 2; the others keep the 0 from the memset.
    for (int k = 0; k < 2; ++k) {
        if (m_Pen[k].nState != PEN_DOWN)
            continue;
        m_Pen[k].nState = PEN_UP;
        m_Pen[k].nCount = 0;
        out[kStateSlot[k]] = PEN_RELEASED;
    }
}

void CPenTracker::ReportDetection(const CamDetection& record, int out[6])
{
    const CamPoint a = Tenths(record.dAx, record.dAy);
    const CamPoint b = Tenths(record.dBx, record.dBy);
    TrackPens(record.bValidA ? &a : nullptr, record.bValidB ? &b : nullptr);
    for (int k = 0; k < 2; ++k) {
        out[kStateSlot[k]] = m_Pen[k].nState;
        // A released pen is reported as 2 once, then becomes up with its count cleared.
        if (m_Pen[k].nState == PEN_RELEASED) {
            m_Pen[k].nState = PEN_UP;
            m_Pen[k].nCount = 0;
        }
    }
}

void CPenTracker::ReportPositions(int out[6]) const
{
    // Positions are the last points taken, even for pens that are up.
    out[OUT_X1] = m_Pen[0].ptCur.x;
    out[OUT_Y1] = m_Pen[0].ptCur.y;
    out[OUT_X2] = m_Pen[1].ptCur.x;
    out[OUT_Y2] = m_Pen[1].ptCur.y;
}
