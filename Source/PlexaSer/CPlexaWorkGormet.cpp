// The Gormet board: read loop, the two pens, the delayed release, split mode,
// key zones and calibration.
#include "CPlexaWorkGormet.h"

#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"

#include <cstdio>
#include <cstring>

namespace {

// The reconnect limit, computed at the first run of the loop.
std::once_flag s_limitOnce;
int s_nLimit = 0;

} // namespace

CPlexaWorkGormet::CPlexaWorkGormet()
    : CPlexaWorkGormCommon("PlexaWorkGormet"), m_nKind(PACKET_KEY), m_bTailPending(false)
{
    GormFillKeyMap(m_mapKeyCode, true);
}

CPlexaWorkGormet::~CPlexaWorkGormet()
{
    wxGetApp().CloseDualSock();
}

// ---------------------------------------------------------------- the loop

wxThread::ExitCode CPlexaWorkGormet::Entry()
{
    std::call_once(s_limitOnce, [this] { s_nLimit = ReconnectLimit(); });
    const int limit = s_nLimit;
    int failures = 0;
    bool connected = true;
    while (!TestDestroy() && m_state != WORK_STOP) {
        std::memset(m_pData.get(), 0, m_nDataLen);
        if (ReadPacket(m_pData.get(), m_nDataLen) != m_nDataLen) {
            // The board is reported gone without "TIME_LIMIT".
            OnReadFailed(failures, limit, connected, false);
            continue;
        }
        OnFullPacket(connected);
        ProcessPacket();
        failures = 0;
    }
    return 0;
}

void CPlexaWorkGormet::ProcessPacket()
{
    if (!m_pData || !CheckPacket())
        return;
    std::unique_lock<std::mutex> lock(m_touchMutex);
    if (!ParsePacket())
        return;
    const int kind = GetPacketKind();
    m_nKind = kind;
    if (m_state != WORK_NORMAL) {
        lock.unlock();
        OnOrient();
    } else if (kind >= PACKET_KEY && m_pDev && m_pDev->m_bHasHand) {
        lock.unlock();
        ProcessKeyCode();
    } else if (kind == PACKET_KIND6 || kind == PACKET_KIND7) {
        // Its pause (the eraser without the companion) holds no lock.
        lock.unlock();
        HandlePressValue();
    } else if (!HandleKeyZone()) {
        if (m_bDualSplit)
            OnDualSplit();
        else
            OnCommonTouch();
    }
}

int CPlexaWorkGormet::GetPacketKind()
{
    return GormetPacketKind(m_pData.get());
}

// ---------------------------------------------------------------- press values

void CPlexaWorkGormet::HandlePressValue()
{
    GormTool tool;
    if (!GuessTool(GormetPressValue(m_pData.get()), tool))
        return;
    wxGetApp().OnSend(GormToolCode(tool), 4);
    if (tool == GORM_TOOL_ERASER && !g_bSoftConnected) {
        // The eraser needs the companion software: start it and give it a
        // second, which an unplug or exit cuts short.
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
        PauseUnlessStopped(1000);
    }
}

// ---------------------------------------------------------------- touches

void CPlexaWorkGormet::ConvertLocked()
{
    ConvertBoardPoint();
}

void CPlexaWorkGormet::OnCommonTouch()
{
    const int kind = m_nKind;
    switch (kind) {
    case PACKET_KIND8:
    case PACKET_KIND9:
        m_bTailPending = true;
        ConvertLocked();
        m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
        // Starting the one-shot timer again also stops a running one.
        wxGetApp().PostAppEvent(APP_EVENT_TOUCHUP_TIMER);
        break;
    case PACKET_TOUCH_UP:
    case PACKET_TOUCH_UP2:
        if (m_bTailPending)
            break; // the timer releases
        ConvertLocked();
        m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
        m_bKeyDown1 = 0;
        break;
    case PACKET_TOUCH_DOWN:
    case PACKET_TOUCH_DOWN2: {
        const bool wasPending = m_bTailPending;
        m_bTailPending = false;
        ConvertLocked();
        m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
        // Only a 'b' packet starts the timer: it is stopped once, not on
        // every report of a stroke.
        if (wasPending)
            wxGetApp().StopTouchUpTimer();
        break;
    }
    default:
        break;
    }
}

void CPlexaWorkGormet::OnDualSplit()
{
    const int kind = m_nKind;
    switch (kind) {
    case PACKET_TOUCH_DOWN:
    case PACKET_KIND8:
        ConvertLocked();
        m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
        break;
    case PACKET_TOUCH_DOWN2:
    case PACKET_KIND9:
        ConvertLocked();
        m_pMouseCtrl->ForwardMouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
        break;
    case PACKET_TOUCH_UP:
        m_bKeyDown1 = 0;
        ConvertLocked();
        m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
        break;
    case PACKET_TOUCH_UP2:
        m_bKeyDown2 = 0;
        ConvertLocked();
        m_pMouseCtrl->ForwardMouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
        break;
    default:
        break;
    }
}

void CPlexaWorkGormet::OnTouchUp()
{
    // The application's touch-up timer, on the main thread. A touch that
    // came after the 'b' packet has taken the release back: the timer's
    // stop may reach the main thread only after the timer fired.
    std::lock_guard<std::mutex> lock(m_touchMutex);
    if (!m_bTailPending || !m_pConversion || !m_pMouseCtrl)
        return;
    ConvertLocked();
    m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
    m_bKeyDown1 = 0;
    ScreenPoint p = m_pConversion->Convert(m_ptBoard);
    m_pMouseCtrl->MouseEventSmooth(p.x, p.y, MOUSE_MOVE);
}

bool CPlexaWorkGormet::IsTailPending()
{
    std::lock_guard<std::mutex> lock(m_touchMutex);
    return m_bTailPending;
}

// ---------------------------------------------------------------- soft keys

bool CPlexaWorkGormet::HandleKeyZone()
{
    if (m_state != WORK_NORMAL || !GormetIsTouch(m_nKind))
        return false;
    return CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 0);
}

bool CPlexaWorkGormet::CheckSideKey(int x, int y, int type)
{
    (void)type;
    if (!m_bDualSplit)
        return CPlexaWorkBase::CheckSideKey(x, y, 1);
    int k = m_pSidekey->HitTest(x, y);
    if (k < 0)
        return false;
    PressKeyOnce(k, GormetKeyZone(k, true));
    return true;
}

// ---------------------------------------------------------------- commands

bool CPlexaWorkGormet::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_DUAL_SPLIT:
        ControlDualUser(command, arg);
        WritePacket(g_gormetSplitOn, GORM_PACKET_LEN);
        return true;
    case CONTROL_DUAL_OFF:
        wxGetApp().CloseDualSock();
        WritePacket(g_gormetSplitOff, GORM_PACKET_LEN);
        m_bDualSplit = false;
        return true;
    case CONTROL_SPLIT_X:
        return ControlDualUser(command, arg);
    default:
        return CPlexaWorkGormCommon::Control(command, arg);
    }
}

// ---------------------------------------------------------------- calibration

void CPlexaWorkGormet::OnOrient()
{
    const int kind = m_nKind;
    unsigned st;
    {
        std::lock_guard<std::mutex> lock(m_touchMutex);
        if (kind == PACKET_TOUCH_UP || kind == PACKET_TOUCH_UP2) {
            m_pOrient->ResetPoint();
            return;
        }
        if (!GormetIsTouch(kind))
            return;
        st = m_state;
        // The run completes here; the conversion is replaced under the
        // lock, so the timer's release never sees it change.
        if (!m_pOrient->AddSample((int)m_ptBoard.x, (int)m_ptBoard.y))
            return;
    }
    if (!PauseUnlessStopped(1000))
        return;
    {
        std::lock_guard<std::mutex> lock(m_touchMutex);
        ConvertLocked();
        m_pMouseCtrl->MouseEventSmooth(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    }
    DiscardWhilePenDown(GORM_KIND_TAIL, GORM_KIND_TOUCH);
    {
        std::lock_guard<std::mutex> lock(m_touchMutex);
        if (st == WORK_ORIENT_SCREEN)
            m_pConversion->Update();
        else if (st == WORK_ORIENT_SIDEKEY)
            m_pSidekey->LoadSettings();
    }
    m_state = WORK_NORMAL;
}
