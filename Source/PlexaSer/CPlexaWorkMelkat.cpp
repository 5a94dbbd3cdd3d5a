// The Melk and Melkat pen boards: packet decoding, the pens, the pen buttons,
// the frame keys and the dual-user modes.
#include "CPlexaWorkMelkat.h"

#include "CConversionBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "PenPacket.h"

#include "ScreenGeometry.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const char* const MELKAT_SECTION = "PlexaWorkMelkat";

// The frame keys: two banks of fourteen event codes, 0xF2..0xFF and
// 0xD2..0xDF, with the same functions.
struct KeyCode {
    unsigned char low; // code in the 0xF_ bank; the 0xD_ bank is 0x20 lower
    const char* code;
};
const KeyCode kFrameKeys[] = {
    {0xFA, "anew"}, {0xFB, "save"}, {0xFC, "prev"}, {0xFD, "next"}, {0xFE, "mous"},
    {0xFF, "bpen"}, {0xF2, "rpen"}, {0xF3, "lpen"}, {0xF4, "gpen"}, {0xF5, "eare"},
    {0xF6, "cust"}, {0xF7, "cusp"}, {0xF8, "orient"}, {0xF9, "board"},
};
const unsigned char kSecondBank = 0x20;

} // namespace

CPlexaWorkMelkat::CPlexaWorkMelkat()
    : m_nScreenWidth(CurrentScreenGeometry().nScreenWidth),
      m_nScreenHeight(CurrentScreenGeometry().nScreenHeight)
{
    m_strWorkType = MELKAT_SECTION;
    m_nDataLen = penpacket::PEN_PACKET_LEN;
    for (const KeyCode& k : kFrameKeys) {
        m_mapKeyCode[k.low] = k.code;
        m_mapKeyCode[(unsigned char)(k.low - kSecondBank)] = k.code;
    }
}

CPlexaWorkMelkat::~CPlexaWorkMelkat()
{
    wxGetApp().CloseDualSock();
}

bool CPlexaWorkMelkat::Init(CDeviceBase* dev)
{
    if (!CPlexaWorkBase::Init(dev))
        return false;
    return LoadPenKeySettings();
}

int CPlexaWorkMelkat::GetPacketKind()
{
    return penpacket::MelkatKind(m_pData.get());
}

bool CPlexaWorkMelkat::ParsePacket()
{
    m_ptBoard = penpacket::MelkatPoint(m_pData.get());
    return true;
}

bool CPlexaWorkMelkat::LoadPenKeySettings()
{
    return m_penKeys.Load(m_strWorkType, m_pSidekey.get());
}

ScreenPoint CPlexaWorkMelkat::ConvertBoard() const
{
    return m_pConversion->Convert(m_ptBoard);
}

void CPlexaWorkMelkat::OnTouchDown()
{
    // The calibration capture takes the first pen's samples; the point is
    // converted once the run is saved.
    if (PenTouchOutsideWork(penpacket::MelkatPenDown, true))
        return;
    if (CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 1))
        return;
    const ScreenPoint s = ConvertBoard();
    m_ptScreen = s;
    // Points on or beyond the screen's edge are dropped.
    if (s.x > 0 && s.x < m_nScreenWidth && s.y > 0 && s.y < m_nScreenHeight)
        m_pMouseCtrl->MouseEvent(s.x, s.y, MOUSE_DOWN);
}

void CPlexaWorkMelkat::OnTouchDown2()
{
    if (!DualOn()) {
        OnTouchDown();
        return;
    }
    m_ptScreen = ConvertBoard();
    if (CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 2))
        return;
    m_pMouseCtrl->ForwardMouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
}

void CPlexaWorkMelkat::OnTouchUp()
{
    LiftFirstPointer();
    // The Melk pen-up packet carries the lifted pen's position.
    if (m_pData[2] == penpacket::MELK_UP && m_state == WORK_NORMAL) {
        m_ptScreen = ConvertBoard();
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    }
}

void CPlexaWorkMelkat::OnTouchUp2()
{
    if (!DualOn()) {
        OnTouchUp();
        return;
    }
    m_bKeyDown2 = 0;
    m_ptScreen = ConvertBoard();
    m_pMouseCtrl->ForwardMouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
    if (m_pData[2] == penpacket::MELK_UP && m_state == WORK_NORMAL)
        m_pMouseCtrl->ForwardMouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
}

void CPlexaWorkMelkat::OnPacketKind4()
{
    if (m_pData[0] != penpacket::PEN_FIRST || m_bKeyDown1)
        return;
    g_bInBoardFrame = false;
    m_ptScreen = ConvertBoard();
    m_pSidekey->StartSoftKey("front");
    if (AskCompanionForButton())
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_CLICK);
    m_bKeyDown1 = 1;
}

void CPlexaWorkMelkat::OnPacketKind5()
{
    if (m_pData[0] != penpacket::PEN_FIRST || m_bKeyDown1)
        return;
    g_bInBoardFrame = false;
    AskCompanionForButton();
    m_pSidekey->StartSoftKey("back");
    m_bKeyDown1 = 1;
}

bool CPlexaWorkMelkat::CheckSideKey(int x, int y, int type)
{
    const int z = m_pSidekey->HitTest(x, y);
    if (z < 0)
        return false;
    if (m_bDual) {
        // In dual-user mode the second strip belongs to the second pen and
        // the first strip to the first.
        if (z > 13) {
            if (type == 2)
                PressKeyOnce(z, 2);
            return true;
        }
        if (type != 1)
            return true;
    }
    PressKeyOnce(z, 1);
    return true;
}

bool CPlexaWorkMelkat::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_PEN_SETTINGS:
        LoadPenKeySettings();
        return true;
    case CONTROL_DUAL:
        m_bDual = true;
        std::printf("type == START_DUAL\n");
        std::fflush(stdout);
        wxGetApp().OpenDualSock(arg);
        return true;
    case CONTROL_DUAL_SPLIT:
        return ControlDualUser(command, arg);
    case CONTROL_DUAL_OFF:
        wxGetApp().CloseDualSock();
        m_bDualSplit = false;
        m_bDual = false;
        return true;
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

// ---------------------------------------------------------------- Melk

CPlexaWorkMelk::CPlexaWorkMelk() = default;
CPlexaWorkMelk::~CPlexaWorkMelk() = default;

int CPlexaWorkMelk::GetPacketKind()
{
    return penpacket::MelkKind(m_pData.get());
}

bool CPlexaWorkMelk::ParsePacket()
{
    m_ptBoard = penpacket::MelkPoint(m_pData.get());
    return true;
}
