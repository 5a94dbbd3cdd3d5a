// The Gorm board's packet handlers.
#include "CPlexaWorkGorm.h"

#include "CConversionBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"

#include <cstdio>

CPlexaWorkGorm::CPlexaWorkGorm() : CPlexaWorkGormCommon("PlexaWorkGorm")
{
    GormFillKeyMap(m_mapKeyCode, false);
}

int CPlexaWorkGorm::GetPacketKind()
{
    return GormPacketKind(m_pData.get());
}

void CPlexaWorkGorm::OnTouchDown()
{
    const unsigned state = m_state;
    const int x = (int)m_ptBoard.x;
    const int y = (int)m_ptBoard.y;
    if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        if (!m_pOrient->AddSample(x, y))
            return;
        // The run is saved: show where the last mark landed, wait for the
        // pen to leave the board, then take the new settings.
        std::printf("....return true\n");
        std::fflush(stdout);
        if (!PauseUnlessStopped(1000))
            return;
        ConvertBoardPoint();
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
        DiscardWhilePenDown(GORM_KIND_TOUCH, GORM_KIND_TOUCH);
        TakeOrientResult(state);
        return;
    }
    if (state != WORK_NORMAL)
        return;
    if (CheckSideKey(x, y, 1))
        return;
    ConvertBoardPoint();
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
}

void CPlexaWorkGorm::OnTouchUp()
{
    LiftFirstPointer();
}

void CPlexaWorkGorm::OnPacketKind6()
{
    if (m_state != WORK_NORMAL)
        return;
    GormTool tool;
    if (!GuessTool(GormPressValue(m_pData.get()), tool))
        return;
    // The eraser needs the companion software: it is started first.
    if (tool == GORM_TOOL_ERASER)
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
    wxGetApp().OnSend(GormToolCode(tool), 4);
}
