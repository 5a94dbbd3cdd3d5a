// The steps the board classes share past the read: the touch by dual-user
// mode, a split-mode plan step, a full-mode frame's actions, the first
// pointer's release, the soft-key latch, the on/off switches, the DriverSet
// values, a pen board's calibration sample and the end of a calibration run.
#include "CPlexaWorkBase.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"

#include <cstdio>
#include <cstring>

// Pen 2 uses m_bKeyDown2 and any other pen value uses m_bKeyDown1. The key is pressed only while
// that latch is 0, so repeated reports of a held touch press it once; LiftFirstPointer clears
// latch 1 for the next touch.
void CPlexaWorkBase::PressKeyOnce(int key, int pen)
{
    std::atomic<int>& down = pen == 2 ? m_bKeyDown2 : m_bKeyDown1;
    if (!down) {
        m_pSidekey->PressKey(key, pen);
        down = 1;
    }
}

bool CPlexaWorkBase::SetSwitch(std::atomic<bool>& flag, int arg)
{
    // Only 0 and 1 are accepted; any other arg leaves the flag as it was and returns false.
    if (arg != 0 && arg != 1)
        return false;
    flag = arg == 1;
    return true;
}

void CPlexaWorkBase::OnTouchByMode()
{
    // Full dual mode wins when both dual flags are set.
    if (m_bDual)
        OnDualFull();
    else if (m_bDualSplit)
        OnDualSplit();
    else
        OnCommonTouch();
}

void CPlexaWorkBase::RunSplitStep(SplitStepKind kind, const BoardPoint& from, BoardPoint& board2)
{
    switch (kind) {
    case SPLIT_UP_LEFT: OnTouchUp(); break;
    case SPLIT_UP_RIGHT: OnTouchUp2(); break;
    // Each down step stores the point before its handler runs, because the handler reads it from
    // m_ptBoard or board2.
    case SPLIT_DOWN_LEFT:
        m_ptBoard = from;
        OnTouchDown();
        break;
    case SPLIT_DOWN_RIGHT:
        board2 = from;
        OnTouchDown2();
        break;
    }
}

void CPlexaWorkBase::ActOnFullFrame(CFullTouch& full, const FullFrameStyle& style)
{
    // Actions run in frame order, so a release reported before a user point is handled first.
    for (int i = 0; i < full.Points(); ++i) {
        const FullAction a = full.Act(i);
        switch (a.kind) {
        case FullAction::POINTER_DOWN:
            m_ptScreen.Set(a.x, a.y);
            m_pMouseCtrl->MouseEvent(a.x, a.y, MOUSE_DOWN);
            break;
        case FullAction::POINTER_UP:
            m_ptScreen.Set(a.x, a.y);
            OnTouchUp();
            if (style.sendSsup)
                wxGetApp().OnSend("ssup", 4);
            if (style.printRelease) {
                std::printf("OnReleaseT();----------------------------------------\n");
                std::fflush(stdout);
            }
            break;
        case FullAction::USER:
            if (style.printUsers) {
                std::printf("*******ID: %d  st: %d  x: %d  y: %d\n", a.user, a.record, a.x, a.y);
                std::fflush(stdout);
            }
            // Each user point goes to the application whether or not it is printed.
            wxGetApp().SendDualPoint(a.user, a.record, a.x, a.y);
            break;
        case FullAction::SKIP:
            break;
        }
    }
    full.Clear();
}

void CPlexaWorkBase::PenOrientSample(PenDownTest penDown, bool convertAfterPause)
{
    // The state is captured before the sample, because TakeOrientResult needs the kind of run even
    // after m_state changes.
    const unsigned state = m_state;
    // A false return from AddSample ends the step, so the pointer does not move and no packets are
    // discarded.
    if (!m_pOrient->AddSample((int)m_ptBoard.x, (int)m_ptBoard.y))
        return;
    std::printf("....return true\n");
    std::fflush(stdout);
    // A stop request abandons the run here, and m_state keeps its calibration value.
    if (!PauseUnlessStopped(1000))
        return;
    if (convertAfterPause)
        m_ptScreen = m_pConversion->Convert(m_ptBoard);
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    // The pen that made the last mark is still down: its reports are not
    // touches of the new calibration.
    unsigned char* d = m_pData.get();
    // Reads and discards packets for as long as penDown reports the pen still on the board. The
    // stop check runs only on the worker's own thread.
    for (;;) {
        std::memset(d, 0, m_nDataLen);
        ReadPacket(d, m_nDataLen);
        if (!penDown(d))
            break;
        if (wxThread::This() == this && TestDestroy())
            return;
    }
    TakeOrientResult(state);
}

bool CPlexaWorkBase::PenTouchOutsideWork(PenDownTest penDown, bool convertAfterPause)
{
    const unsigned state = m_state;
    // True means the touch was used up, either as a calibration sample or because the worker is
    // not in normal work. False comes only in WORK_NORMAL.
    if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        PenOrientSample(penDown, convertAfterPause);
        return true;
    }
    return state != WORK_NORMAL;
}

void CPlexaWorkBase::TakeOrientResult(unsigned state)
{
    // Any state other than screen calibration reloads the soft-key settings; either way, work
    // returns to normal.
    if (state == WORK_ORIENT_SCREEN)
        m_pConversion->Update();
    else
        m_pSidekey->LoadSettings();
    m_state = WORK_NORMAL;
}

void CPlexaWorkBase::ShowLastMarkThenTake(unsigned state)
{
    if (!PauseUnlessStopped(1000))
        return;
    {
        // Only the conversion and the pointer move hold the touch lock. Both pauses run without
        // it.
        auto lock = TouchLock();
        m_ptScreen = m_pConversion->Convert(m_ptBoard);
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    }
    if (!PauseUnlessStopped(2000))
        return;
    TakeOrientResult(state);
}

void CPlexaWorkBase::LiftFirstPointer()
{
    m_pOrient->ResetPoint();
    m_bKeyDown1 = 0;
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
}

// Returns whether the configuration opened. The outputs are left untouched when it did not open,
// and each value read uses 0 as its default. Close is called either way.
bool CPlexaWorkBase::ReadDriverSet(int& value1, int& value2, int& gesture) const
{
    const wxScopedCharBuffer section = m_strWorkType.mb_str();
    CConfigXML cfg;
    const bool opened = cfg.Open(CONFIG_XML_PATH);
    if (opened) {
        cfg.ReadInt(section.data(), "DriverSet", "VALUE1_T", &value1, 0);
        cfg.ReadInt(section.data(), "DriverSet", "VALUE2_T", &value2, 0);
        cfg.ReadInt(section.data(), "DriverSet", "GESTURE_T", &gesture, 0);
    }
    cfg.Close();
    return opened;
}
