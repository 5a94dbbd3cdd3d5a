// The second user's pointer in dual-user mode: the same press, drag and
// release gestures, sent to the companion software as dual records through
// the application instead of being injected into X. Two quick taps close to
// each other also send a double click.
#include "CMouseCtrlBase.h"
#include "CPlexaApp.h"
#include "MouseMath.h"

#include <wx/time.h>

#include <cstdio>

namespace {

// Further reports after which a forwarded press is no longer a tap.
const int kTapMaxReports = 20;
const long long kDoubleClickMs = 500;
// Two taps count as one place when their anchors lie this many LIMIT_MOVEs
// apart or closer (exclusive).
const long long kDoubleClickRange = 4;

void Forward(int kind, int x, int y)
{
    wxGetApp().SendDualMouse(kind, x, y);
}

} // namespace

// A tap is a press with at least one further report, every one of them
// within LIMIT_MOVE of the landing point (at most twenty), and a release.
void CMouseCtrlBase::ForwardTap(int x, int y)
{
    long long now = wxGetLocalTimeMillis().GetValue();
    long long elapsed = now - m_llLastUpTime.load();
    if (elapsed >= kDoubleClickMs || !m_bFwdTap) {
        std::printf("single click\n");
        std::fflush(stdout);
    } else if (WithinLimit(m_ptFwdTapAnchor.x, m_ptFwdTapAnchor.y, m_ptFwdAnchor,
                           kDoubleClickRange * m_nLimitMove)) {
        Forward(FORWARD_DOUBLE_CLICK, x, y);
    }
    m_bFwdTap = true;
    m_llLastUpTime = now;
    m_ptFwdTapAnchor = m_ptFwdAnchor;
    m_bFwdStill = false;
}

void CMouseCtrlBase::ForwardUp(int x, int y)
{
    if (!m_bFwdDown)
        return;
    m_bFwdDown = false;
    m_bFwdLongPress = false;
    m_nFwdStillCount = 0;
    Forward(FORWARD_RELEASE, m_ptFwdLast.x, m_ptFwdLast.y);
    if (m_bFwdStill)
        ForwardTap(x, y);
}

void CMouseCtrlBase::ForwardDrag(int x, int y)
{
    if (WithinLimit(x, y, m_ptFwdAnchor, m_nLimitMove))
        ++m_nFwdStillCount;
    else
        m_bFwdMoved = true;
    // Counted apart from the long-press count, which a long press resets.
    if (++m_nFwdReports > kTapMaxReports)
        m_bFwdMoved = true;
    m_bFwdStill = !m_bFwdMoved;
    if (m_nLimitCount > 0 && m_nLimitCount < m_nFwdStillCount && !m_bFwdLongPress) {
        m_bFwdLongPress = true;
        m_nFwdStillCount = 0;
    }
    m_ptFwdLast = mousemath::Blend(x, y, m_ptFwdLast, m_fRC1, m_fRC2);
    Forward(FORWARD_MOVE, m_ptFwdLast.x, m_ptFwdLast.y);
}

void CMouseCtrlBase::ForwardMouseEvent(int x, int y, int action)
{
    std::lock_guard<std::mutex> lock(m_fwdMutex);
    switch (action) {
    case MOUSE_UP:
        ForwardUp(x, y);
        break;
    case MOUSE_DOWN:
        if (m_bFwdDown) {
            ForwardDrag(x, y);
            break;
        }
        m_ptFwdAnchor = m_ptFwdLast = wxPoint(x, y);
        m_bFwdStill = false;
        m_bFwdMoved = false;
        m_nFwdReports = 0;
        Forward(FORWARD_MOVE, x, y);
        Forward(FORWARD_PRESS, x, y);
        m_bFwdDown = true;
        break;
    case MOUSE_CLICK:
        Forward(FORWARD_PRESS, x, y);
        Forward(FORWARD_RELEASE, x, y);
        break;
    case MOUSE_MOVE:
        Forward(FORWARD_MOVE, x, y);
        break;
    default:
        break;
    }
}
