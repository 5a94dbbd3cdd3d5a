// Pen-key rhythms: pen 6, gap 6, pen 6, gap 12, pen 6 frames is the front
// key (the last gap twice each other run); a last gap four times as long is
// the back key.
#include "CRhythmKeys.h"

namespace {

// A run of more than this many pen frames ends a touch.
const int kShortRun = 2;
// Empty frames after a long run, and after any pen frame, that end a touch.
const int kGapAfterLongRun = 2;
const int kGapAfterAnyRun = 10;
// The front key's last gap is at most this long.
const int kFrontKeyLongestGap = 16;

bool AllWithin(const double* q, int n, double lo, double hi)
{
    for (int i = 0; i < n; ++i) {
        if (!(q[i] > lo && q[i] < hi))
            return false;
    }
    return true;
}

} // namespace

CRhythmKeys::CRhythmKeys() : m_nKeyMax(38)
{
    Reset();
}

void CRhythmKeys::Reset()
{
    m_nGap = 0;
    m_nPressRun = 0;
    for (Run& r : m_History)
        r = Run{0, 0};
    m_bLongRun = false;
    m_bActive = false;
}

int CRhythmKeys::Track(bool penFrame)
{
    return penFrame ? PenFrame() : EmptyFrame();
}

void CRhythmKeys::Append(int length, int kind)
{
    for (int i = 0; i + 1 < kHistory; ++i)
        m_History[i] = m_History[i + 1];
    m_History[kHistory - 1] = Run{length, kind};
}

int CRhythmKeys::PenFrame()
{
    ++m_nPressRun;
    m_bActive = true;
    if (m_nGap != 0 && m_nPressRun == 1)
        Append(m_nGap, 0);
    m_nGap = 0;
    m_bLongRun = false;
    return PUSH_DETECTION;
}

int CRhythmKeys::EmptyFrame()
{
    int push = 0;
    ++m_nGap;
    if (m_nPressRun != 0) {
        if (m_nGap == 1) {
            Append(m_nPressRun, 1);
            push |= KeyPattern();
        }
        if (m_nPressRun > kShortRun) {
            m_bLongRun = true;
            m_nPressRun = 0;
        }
    }
    if ((m_nGap > kGapAfterLongRun && m_bLongRun) || (m_bActive && m_nGap > kGapAfterAnyRun)) {
        push |= PUSH_RELEASE;
        m_bLongRun = false;
        m_bActive = false;
    }
    return push;
}

// Pen, gap, pen, gap, pen: each run compared with the last gap.
int CRhythmKeys::KeyPattern() const
{
    static const int kKinds[kHistory] = {1, 0, 1, 0, 1};
    for (int i = 0; i < kHistory; ++i) {
        if (m_History[i].kind != kKinds[i])
            return 0;
    }
    const int last = m_History[3].length;
    if (last >= m_nKeyMax)
        return 0;
    const int others[4] = {0, 1, 2, 4};
    double q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = static_cast<double>(last) / m_History[others[i]].length;
    if (last <= kFrontKeyLongestGap && AllWithin(q, 4, 1.5, 2.7))
        return PUSH_FRONT_KEY;
    if (AllWithin(q, 4, 3.0, 5.4))
        return PUSH_BACK_KEY;
    return 0;
}
