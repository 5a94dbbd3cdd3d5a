// The Gorm family's shared settings, decoding and helpers.
#include "CPlexaWorkGormCommon.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CPlexaApp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// The three driver settings and press reporting start off at 0 or false until LoadDriverSettings
// runs.
CPlexaWorkGormCommon::CPlexaWorkGormCommon(const char* workType)
    : m_iEara(0), m_iMouse(0), m_bGesture(0), m_bSendPress(false)
{
    m_strWorkType = workType;
    m_nDataLen = GORM_PACKET_LEN;
}

bool CPlexaWorkGormCommon::Init(CDeviceBase* dev)
{
    // Settings are loaded only after the base Init succeeds.
    if (!CPlexaWorkBase::Init(dev))
        return false;
    LoadDriverSettings();
    return true;
}

bool CPlexaWorkGormCommon::ParsePacket()
{
    if (!m_pData)
        return false;
    GormPosition pos = GormDecodePosition(m_pData.get());
    m_ptBoard.x = pos.x;
    m_ptBoard.y = pos.y;
    return true;
}

// If the configuration cannot be opened, the three settings are reset to 0 rather than kept, and
// the method still returns true.
bool CPlexaWorkGormCommon::LoadDriverSettings()
{
    int eara = 0, mouse = 0, gesture = 0;
    const wxScopedCharBuffer section = m_strWorkType.mb_str();
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.ReadInt(section.data(), "DriverSet", "VALUE1_T", &eara, 0);
        cfg.ReadInt(section.data(), "DriverSet", "VALUE2_T", &mouse, 0);
        cfg.ReadInt(section.data(), "DriverSet", "GESTURE_T", &gesture, 0);
        cfg.Close();
    }
    m_iEara = eara;
    m_iMouse = mouse;
    m_bGesture = gesture;
    std::printf("**Quendor**m_iEara>>%d m_iMouse>>%d m_bGesture>>%d\n", eara, mouse, gesture);
    std::fflush(stdout);
    return true;
}

bool CPlexaWorkGormCommon::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_RELOAD_SETTINGS:
        return LoadDriverSettings();
    case CONTROL_SIZE_REPORT:
        return SetSwitch(m_bSendPress, arg);
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

bool CPlexaWorkGormCommon::GuessTool(int value, GormTool& tool)
{
    // Press reporting takes precedence. While it is on, no tool is ever guessed, even with tool
    // recognition on.
    if (m_bSendPress) {
        char text[16];
        std::snprintf(text, sizeof text, "%i", value);
        wxGetApp().AdviseCompanion(text);
        return false;
    }
    if (!m_bGesture)
        return false;
    tool = GormGuessTool(value, m_iEara, m_iMouse);
    return true;
}

bool CPlexaWorkGormCommon::PauseUnlessStopped(int ms)
{
    // Only the worker's own thread may ask whether it is being stopped.
    const bool own = wxThread::This() == this;
    const int step = 20;
    // Sleeps in 20 ms slices, with a final shorter slice for the remainder. For example, 1000 ms
    // is 50 slices, and 30 ms is 20 then 10. On another thread it always sleeps the full time and
    // returns true.
    for (int waited = 0; waited < ms; waited += step) {
        if (own && TestDestroy())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - waited < step ? ms - waited : step));
    }
    return !(own && TestDestroy());
}

void CPlexaWorkGormCommon::DiscardWhilePenDown(unsigned char kind, unsigned char kind2)
{
    const bool own = wxThread::This() == this;
    for (;;) {
        if (own && TestDestroy())
            return;
        std::memset(m_pData.get(), 0, m_nDataLen);
        if (ReadPacket(m_pData.get(), m_nDataLen) != m_nDataLen)
            return;
        // Byte 2 is the packet kind: any other kind ends the discard, and that packet is not
        // processed.
        if (m_pData[2] != kind && m_pData[2] != kind2)
            return;
    }
}

void CPlexaWorkGormCommon::ConvertBoardPoint()
{
    // m_pConversion must be set, because it is used without a check.
    m_ptScreen = m_pConversion->Convert(m_ptBoard);
}
