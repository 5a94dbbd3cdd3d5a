// The Sabu pen board: report checks, the steadiness rules, the turn into
// board coordinates, the pen and its buttons.
#include "CPlexaWorkSabu.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "PenPacket.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const char* const SABU_SECTION = "PlexaWorkSabu";

// The D of the previous report, whichever board object read it.
std::atomic<int> s_nPreviousD{0};

} // namespace

// Reads the file-scope D shared by every Sabu object, so a fresh object still compares its first
// report with the last one read by any earlier object.
int CPlexaWorkSabu::PreviousD()
{
    return s_nPreviousD;
}

// Tests set the shared D before feeding reports; ParsePacket overwrites it on every report,
// accepted or not.
void CPlexaWorkSabu::SetPreviousD(int d)
{
    s_nPreviousD = d;
}

// The data length is the pen packet length, so the base's buffer and reads are sized for the
// Sabu's reports.
CPlexaWorkSabu::CPlexaWorkSabu() : m_dRaw{0.0, 0.0}, m_bSpeedFirst(false)
{
    m_strWorkType = SABU_SECTION;
    m_nDataLen = penpacket::PEN_PACKET_LEN;
}

CPlexaWorkSabu::~CPlexaWorkSabu() = default;

// Reads Is_SpeedFirst before the base Init and loads the pen keys only after the base Init
// succeeds; a false from either step fails Init.
bool CPlexaWorkSabu::Init(CDeviceBase* dev)
{
    int speedFirst = 0;
    CConfigXML cfg;
    // If the file does not open, speedFirst keeps its 0 and the speed-first rule starts off; Close
    // runs either way.
    if (cfg.Open(CONFIG_XML_PATH))
        cfg.ReadInt(SABU_SECTION, "Flag", "Is_SpeedFirst", &speedFirst, 0);
    cfg.Close();
    m_bSpeedFirst = speedFirst != 0;
    if (!CPlexaWorkBase::Init(dev))
        return false;
    return LoadPenKeySettings();
}

bool CPlexaWorkSabu::CheckPacket()
{
    // A null buffer fails the check before any byte is read.
    return m_pData && penpacket::SabuReportIntact(m_pData.get());
}

int CPlexaWorkSabu::GetPacketKind()
{
    return penpacket::SabuKind(m_pData[6]);
}

bool CPlexaWorkSabu::ParsePacket()
{
    const penpacket::SabuSample s = penpacket::SabuRead(m_pData.get());
    // A and D are stored before the steadiness test, so OnTouchDown's smoothing uses this report's
    // D.
    m_dRaw[0] = s.nA;
    m_dRaw[1] = s.nD;
    // The exchange stores the new D before the test, so a rejected sample still becomes the
    // previous D for the next report.
    const int previous = s_nPreviousD.exchange(s.nD);
    if (!penpacket::SabuAccepts(s, previous, m_bSpeedFirst))
        return false;
    return penpacket::SabuRotate(s.nA, s.nD, m_ptBoard);
}

int CPlexaWorkSabu::ReadPacket(unsigned char* buf, int len)
{
    return ReadRawPacket(buf, len);
}

bool CPlexaWorkSabu::LoadPenKeySettings()
{
    return m_penKeys.Load(m_strWorkType, m_pSidekey.get());
}

void CPlexaWorkSabu::OnTouchDown()
{
    m_ptScreen = m_pConversion->Convert(m_ptBoard);
    // A calibration sample shows this point, converted before the run is
    // saved.
    if (PenTouchOutsideWork(penpacket::SabuPenDown, false))
        return;
    // SabuSmoothing returns an int, and the two weights always sum to one: a k of 0 gives (0, 1)
    // and a k of 1 gives (1, 0).
    const float k = (float)penpacket::SabuSmoothing((int)m_dRaw[1]);
    m_pMouseCtrl->SetSmoothing(k, 1.0f - k);
    // The side keys are tested in board coordinates after the smoothing is set; a hit takes the
    // touch and no mouse-down is sent.
    if (CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 1))
        return;
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
}

void CPlexaWorkSabu::OnTouchUp()
{
    LiftFirstPointer();
}

void CPlexaWorkSabu::OnPacketKind4()
{
    // While the latch is set, repeated button reports do nothing; it is set at the end and cleared
    // outside these handlers.
    if (m_bKeyDown1)
        return;
    g_bInBoardFrame = false;
    // The pointer moves to the pen before the code is sent, so the code acts where the pen is.
    m_ptScreen = m_pConversion->Convert(m_ptBoard);
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    // One byte more than CODE_LEN holds the terminator that strlen relies on.
    char code[CPenButtonKeys::CODE_LEN + 1];
    m_penKeys.Front(code);
    wxGetApp().OnSend(code, (int)std::strlen(code));
    if (AskCompanionForButton())
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_CLICK);
    m_bKeyDown1 = 1;
}

void CPlexaWorkSabu::OnPacketKind5()
{
    if (m_bKeyDown1)
        return;
    g_bInBoardFrame = false;
    m_ptScreen = m_pConversion->Convert(m_ptBoard);
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    // The answer is not used: the back button always starts the "back" soft key.
    AskCompanionForButton();
    m_pSidekey->StartSoftKey("back");
    m_bKeyDown1 = 1;
}

bool CPlexaWorkSabu::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_PEN_SETTINGS:
        LoadPenKeySettings();
        return true;
    case CONTROL_SPEED:
        // Any argument other than 0 or 1 leaves the setting as it was, but the command still
        // reports true.
        if (arg == 0 || arg == 1)
            m_bSpeedFirst = arg == 1;
        return true;
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}
