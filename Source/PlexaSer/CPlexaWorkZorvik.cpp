// The Zorvik board: read loop, report decoding, common and full touch modes,
// contact sizing, soft keys and calibration.
#include "CPlexaWorkZorvik.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"

#include <wx/settings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const char* const ZORVIK_SECTION = "PlexaWorkZorvik";

// Record offsets of the four contacts in the report.
const int s_contactOffset[CPlexaWorkZorvik::ZORVIK_CONTACTS] = {1, 11, 21, 31};

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

const unsigned char CPlexaWorkZorvik::s_startCommand[ZORVIK_REPORT_LEN] = {0x02, 0x01, 0x01};

CPlexaWorkZorvik::CPlexaWorkZorvik()
    : m_bGesture(0),
      m_bSizeReport(false),
      m_bClassifyPending(true),
      m_nValue1(0),
      m_nValue2(0),
      m_nDownCount(0),
      m_ptFirst{0, 0},
      m_ptSecond{0, 0},
      m_ix{0, 0},
      m_iy{0, 0},
      m_is{0, 0},
      m_id{0, 0},
      m_nMouseId(-1),
      m_nUserId{-1, -1, -1},
      m_nScreenWidth(wxSystemSettings::GetMetric(wxSYS_SCREEN_X)),
      m_nScreenHeight(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
      m_nMid(-1),
      m_bUserDown{false, false, false}
{
    m_strWorkType = ZORVIK_SECTION;
    m_nDataLen = ZORVIK_REPORT_LEN;
    // Four contacts plus as many released tracks: the list never grows on
    // the report path.
    m_vecPoints.reserve(4 * ZORVIK_CONTACTS);
}

CPlexaWorkZorvik::~CPlexaWorkZorvik() = default;

// ---------------------------------------------------------------- the loop

wxThread::ExitCode CPlexaWorkZorvik::Entry()
{
    static std::once_flag s_limitOnce;
    static int s_nLimit = 0;
    std::call_once(s_limitOnce, [this] {
        int timeout = (m_pDev && m_pDev->m_nTimeout > 0) ? m_pDev->m_nTimeout : 500;
        s_nLimit = 2000 / timeout - 1;
    });
    std::printf("ggg:%d\n", s_nLimit);
    std::fflush(stdout);

    SendStartCommand();
    while (!TestDestroy() && m_state != WORK_STOP) {
        std::memset(m_pData.get(), 0, m_nDataLen);
        int got = ReadPacket(m_pData.get(), ZORVIK_REPORT_LEN);
        if (got != ZORVIK_REPORT_LEN) {
            // A failing device answers at once; a pause keeps the loop from
            // spinning until the hot-plug thread unbinds the board.
            if (got < 0)
                SleepMs(1);
            continue;
        }
        ProcessReport();
    }
    return 0;
}

void CPlexaWorkZorvik::ProcessReport()
{
    if (!m_pData)
        return;
    PrintReport();
    if (!CheckPacket() || !ParsePacket())
        return;
    unsigned state = m_state;
    if (state == WORK_NORMAL) {
        std::lock_guard<std::recursive_mutex> lock(m_touchMutex);
        if (CheckKeyTouch())
            return;
        if (m_bDual || m_bDualSplit) {
            OnFullTouch();
            PrintLine("onfull................");
        } else {
            OnCommonTouch();
            PrintLine("oncommon................");
        }
    } else if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        PrintLine("ONORIENT");
        OnOrient();
    }
}

void CPlexaWorkZorvik::PrintReport() const
{
    // "XX " per byte and two line ends, built on the stack.
    static const char hex[] = "0123456789ABCDEF";
    char line[ZORVIK_REPORT_LEN * 3 + 2];
    for (int i = 0; i < ZORVIK_REPORT_LEN; ++i) {
        line[i * 3] = hex[m_pData[i] >> 4];
        line[i * 3 + 1] = hex[m_pData[i] & 0x0F];
        line[i * 3 + 2] = ' ';
    }
    line[ZORVIK_REPORT_LEN * 3] = '\n';
    line[ZORVIK_REPORT_LEN * 3 + 1] = '\n';
    std::fwrite(line, 1, sizeof line, stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- decoding

int CPlexaWorkZorvik::Word(int offset) const
{
    return m_pData[offset] | (m_pData[offset + 1] << 8);
}

int CPlexaWorkZorvik::ContactStatus(int contact) const
{
    return m_pData[s_contactOffset[contact]];
}

int CPlexaWorkZorvik::ContactX(int contact) const
{
    return Word(s_contactOffset[contact] + 2);
}

int CPlexaWorkZorvik::ContactY(int contact) const
{
    return Word(s_contactOffset[contact] + 4);
}

int CPlexaWorkZorvik::ContactSize(int contact) const
{
    return Word(s_contactOffset[contact] + 6) + Word(s_contactOffset[contact] + 8);
}

bool CPlexaWorkZorvik::CheckPacket()
{
    return m_pData && m_pData[0] == ZORVIK_REPORT_ID;
}

int CPlexaWorkZorvik::GetPacketKind()
{
    return 10;
}

bool CPlexaWorkZorvik::ParsePacket()
{
    for (int c = 0; c < 2; ++c) {
        m_is[c] = ContactStatus(c);
        m_id[c] = m_pData[s_contactOffset[c] + 1];
        m_ix[c] = ContactX(c);
        m_iy[c] = ContactY(c);
    }
    return true;
}

// ---------------------------------------------------------------- device

int CPlexaWorkZorvik::ReadPacket(unsigned char* buf, int len)
{
    return m_pDev ? m_pDev->ReadRaw(buf, len) : -1;
}

int CPlexaWorkZorvik::WritePacket(const unsigned char* buf, int len)
{
    return m_pDev ? m_pDev->WriteRaw(buf, len) : -1;
}

int CPlexaWorkZorvik::SendStartCommand()
{
    return m_pDev ? m_pDev->WriteRaw(s_startCommand, ZORVIK_REPORT_LEN) : -1;
}

bool CPlexaWorkZorvik::Init(CDeviceBase* dev)
{
    if (!LoadDriverSettings())
        return false;
    if (!CPlexaWorkBase::Init(dev))
        return false;
    // A board that never takes the start command is given up on, so the
    // hot-plug thread that binds it goes on.
    for (int i = 0; i < START_COMMAND_TRIES; ++i) {
        if (WritePacket(s_startCommand, ZORVIK_REPORT_LEN) == ZORVIK_REPORT_LEN)
            return true;
        SleepMs(START_COMMAND_PAUSE_MS);
    }
    PrintLine("**ZQLog**Zorvik start command not accepted");
    return false;
}

// ---------------------------------------------------------------- settings

bool CPlexaWorkZorvik::LoadDriverSettings()
{
    int v1 = 0, v2 = 0, gesture = 0;
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.ReadInt(ZORVIK_SECTION, "DriverSet", "VALUE1_T", &v1, 0);
        cfg.ReadInt(ZORVIK_SECTION, "DriverSet", "VALUE2_T", &v2, 0);
        cfg.ReadInt(ZORVIK_SECTION, "DriverSet", "GESTURE_T", &gesture, 0);
        cfg.Close();
    }
    m_nValue1 = v1;
    m_nValue2 = v2;
    m_bGesture = gesture;
    std::printf("%s\n%s\nVALUE1=%d VALUE2=%d m_bGesture=%d\n", CONFIG_XML_PATH,
                (const char*)m_strWorkType.mb_str(), v1, v2, gesture);
    std::fflush(stdout);
    return true;
}

bool CPlexaWorkZorvik::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_RELOAD_SETTINGS:
        return LoadDriverSettings();
    case CONTROL_SIZE_REPORT:
        if (arg == 1) {
            m_bSizeReport = true;
            return true;
        }
        if (arg == 0)
            return m_bSizeReport.exchange(false);
        return false;
    case CONTROL_DUAL:
        m_bDual = true;
        wxGetApp().OpenDualSock(arg);
        return true;
    case CONTROL_DUAL_SPLIT:
        m_bDualSplit = true;
        wxGetApp().OpenDualSock(arg);
        return true;
    case CONTROL_DUAL_OFF:
        m_bDualSplit = false;
        m_bDual = false;
        wxGetApp().CloseDualSock();
        return true;
    case CONTROL_SPLIT_X:
        m_nMid = arg;
        std::printf("mid = %d\n", arg);
        std::fflush(stdout);
        return true;
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

// ---------------------------------------------------------------- soft keys

bool CPlexaWorkZorvik::CheckKeyTouch()
{
    int z = m_pSidekey->HitTest(m_ix[0], m_iy[0]);
    if (z < 0)
        return false;
    int s = m_is[0];
    // Split mode gives each half of the strips a latch of its own.
    bool zone2 = m_bDualSplit && z > 13;
    auto& latch = zone2 ? m_bKeyDown2 : m_bKeyDown1;
    if (s == ZORVIK_LIFTED) {
        latch = 0;
    } else if (s == ZORVIK_TOUCHING && !latch) {
        m_pSidekey->PressKey(z, zone2 ? 2 : 1);
        latch = 1;
    }
    return true;
}

bool CPlexaWorkZorvik::CheckSideKey(int x, int y, int type)
{
    if (!m_bDualSplit)
        return CPlexaWorkBase::CheckSideKey(x, y, 1);
    (void)type;
    int z = m_pSidekey->HitTest(x, y);
    if (z < 0)
        return false;
    if (z > 13) {
        if (!m_bKeyDown2) {
            m_pSidekey->PressKey(z, 2);
            m_bKeyDown2 = 1;
        }
    } else if (!m_bKeyDown1) {
        m_pSidekey->PressKey(z, 1);
        m_bKeyDown1 = 1;
    }
    return true;
}

// ---------------------------------------------------------------- common mode

void CPlexaWorkZorvik::OnCommonTouch()
{
    std::lock_guard<std::recursive_mutex> lock(m_touchMutex);
    if (m_is[0] == ZORVIK_TOUCHING && m_is[1] == ZORVIK_LIFTED) {
        m_ptBoard.x = m_ix[0];
        m_ptBoard.y = m_iy[0];
        OnTouchDown();
    } else if (m_is[0] == ZORVIK_TOUCHING && m_is[1] == ZORVIK_TOUCHING) {
        m_ptBoard.x = (m_ix[0] + m_ix[1]) / 2;
        m_ptBoard.y = (m_iy[0] + m_iy[1]) / 2;
        OnTouchDown();
    } else {
        OnTouchUp();
    }
}

void CPlexaWorkZorvik::ConvertBoardPoint()
{
    const double pt[2] = {m_ptBoard.x, m_ptBoard.y};
    m_ptScreen = m_pConversion->Convert(pt);
}

void CPlexaWorkZorvik::OnTouchDown()
{
    std::lock_guard<std::recursive_mutex> lock(m_touchMutex);
    if (CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 0))
        return;
    ConvertBoardPoint();
    if (!m_bSizeReport && !m_bGesture) {
        m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
        return;
    }
    // Sizing holds the first two reports back until the third has measured
    // the contact, so the companion knows the tool before the stroke starts.
    if (m_nDownCount < 4)
        ++m_nDownCount;
    if (m_nDownCount == 1) {
        m_ptFirst[0] = m_ptScreen.x;
        m_ptFirst[1] = m_ptScreen.y;
        return;
    }
    if (m_nDownCount == 2) {
        m_ptSecond[0] = m_ptScreen.x;
        m_ptSecond[1] = m_ptScreen.y;
        return;
    }
    if (m_nDownCount == 3)
        MeasureAndReplay();
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_DOWN);
}

void CPlexaWorkZorvik::MeasureAndReplay()
{
    int s = ContactSize(0);
    if (m_pData[11] == 1)
        s = (s + ContactSize(1)) >> 2;
    else
        s >>= 1;
    SendSizeVerdict(s / 10, false);
    m_bClassifyPending = false;
    m_pMouseCtrl->MouseEvent(m_ptFirst[0], m_ptFirst[1], MOUSE_DOWN);
    m_pMouseCtrl->MouseEvent(m_ptSecond[0], m_ptSecond[1], MOUSE_DOWN);
}

void CPlexaWorkZorvik::SendSizeVerdict(int v, bool verbose)
{
    if (m_bSizeReport) {
        wxGetApp().AdviseCompanion(wxString::Format("%i", v));
        return;
    }
    if (v < m_nValue1) {
        if (verbose)
            PrintLine("****pen****");
        wxGetApp().OnSend("pend", 4);
    } else if (v > m_nValue2) {
        if (verbose)
            PrintLine("earh");
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
        wxGetApp().OnSend("earh", 4);
    } else {
        if (verbose)
            PrintLine("****mouse****");
        wxGetApp().OnSend("moue", 4);
    }
}

void CPlexaWorkZorvik::OnTouchUp()
{
    std::lock_guard<std::recursive_mutex> lock(m_touchMutex);
    m_pOrient->ResetPoint();
    m_bKeyDown1 = 0;
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_UP);
    m_bClassifyPending = true;
    m_nDownCount = 0;
}

// ---------------------------------------------------------------- full mode

void CPlexaWorkZorvik::OnFullTouch()
{
    std::lock_guard<std::recursive_mutex> lock(m_touchMutex);
    m_vecPoints.clear();
    bool firstLifted = ContactStatus(0) == ZORVIK_LIFTED;
    if (firstLifted) {
        m_bKeyDown1 = 0;
        m_bClassifyPending = true;
    }
    for (int c = 0; c < ZORVIK_CONTACTS; ++c) {
        if (ContactStatus(c) != ZORVIK_TOUCHING)
            continue;
        m_ptBoard.x = ContactX(c);
        m_ptBoard.y = ContactY(c);
        const double pt[2] = {m_ptBoard.x, m_ptBoard.y};
        auto screen = m_pConversion->Convert(pt);
        if (screen.x < 0 || screen.x > m_nScreenWidth || screen.y < 0 || screen.y > m_nScreenHeight)
            continue;
        m_vecPoints.push_back(TouchPoint(screen.x, screen.y, 1, 0, 0));
    }
    m_tracker.Update(m_vecPoints);

    if (m_nMouseId == -1 && !m_vecPoints.empty()) {
        int id = m_vecPoints.front().nId;
        if (FindUserSlot(id, false) < 0)
            m_nMouseId = id;
    }
    if (!firstLifted)
        ClassifyContact(ContactSize(0) >> 1);
    for (const TouchPoint& pt : m_vecPoints)
        FullTouchPoint(pt);
    m_vecPoints.clear();
}

int CPlexaWorkZorvik::FindUserSlot(int id, bool mayTakeFree) const
{
    for (int i = 0; i < 3; ++i)
        if (m_nUserId[i] == id)
            return i;
    if (mayTakeFree)
        for (int i = 0; i < 3; ++i)
            if (m_nUserId[i] == -1)
                return i;
    return -1;
}

void CPlexaWorkZorvik::FullTouchPoint(const TouchPoint& pt)
{
    if (pt.nId < 0)
        return;
    int x = (int)pt.SmoothX();
    int y = (int)pt.SmoothY();
    if (pt.nId == m_nMouseId) {
        m_ptScreen.x = x;
        m_ptScreen.y = y;
        if (pt.nState == 1) {
            m_pMouseCtrl->MouseEvent(x, y, MOUSE_DOWN);
        } else if (pt.nState == 0) {
            OnTouchUp();
            wxGetApp().OnSend("ssup", 4);
            m_nMouseId = -1;
        }
        return;
    }
    bool down = pt.nState == 1;
    // A released contact that never held a slot has nothing to end.
    int slot = FindUserSlot(pt.nId, down);
    if (slot < 0)
        return;
    int recordState;
    if (down) {
        m_nUserId[slot] = pt.nId;
        recordState = m_bUserDown[slot] ? 1 : 0;
        m_bUserDown[slot] = true;
    } else {
        m_nUserId[slot] = -1;
        m_bUserDown[slot] = false;
        recordState = 2;
    }
    wxGetApp().SendDualPoint(slot + 1, recordState, x, y);
}

void CPlexaWorkZorvik::ClassifyContact(int size)
{
    if (!(m_bSizeReport || m_bGesture) || !m_bClassifyPending)
        return;
    SendSizeVerdict(size / 10, true);
    m_bClassifyPending = false;
}

// ---------------------------------------------------------------- calibration

void CPlexaWorkZorvik::OnOrient()
{
    unsigned st;
    {
        std::lock_guard<std::recursive_mutex> lock(m_touchMutex);
        std::printf("x=%d,y=%d,s=%x\n", m_ix[0], m_iy[0], m_is[0]);
        if (m_is[0] == ZORVIK_LIFTED) {
            PrintLine("m_is[0] == 0x00...");
            m_pOrient->ResetPoint();
            return;
        }
        PrintLine("orient ing...");
        m_ptBoard.x = m_ix[0];
        m_ptBoard.y = m_iy[0];
        std::printf("x=%d,y=%d\n", m_ix[0], m_iy[0]);
        std::fflush(stdout);
        st = m_state;
        if (st != WORK_ORIENT_SCREEN && st != WORK_ORIENT_SIDEKEY)
            return;
        if (!m_pOrient->AddSample((int)m_ptBoard.x, (int)m_ptBoard.y))
            return;
    }
    // The run is saved and the conversion replaced: show the user where the
    // last mark landed, then take the new settings.
    std::printf("m_state ==%u....return true\n", st);
    std::fflush(stdout);
    if (!PauseUnlessStopped(1000))
        return;
    ConvertBoardPoint();
    m_pMouseCtrl->MouseEvent(m_ptScreen.x, m_ptScreen.y, MOUSE_MOVE);
    if (!PauseUnlessStopped(2000))
        return;
    if (st == WORK_ORIENT_SCREEN)
        m_pConversion->Update();
    else
        m_pSidekey->LoadSettings();
    m_state = WORK_NORMAL;
}

bool CPlexaWorkZorvik::PauseUnlessStopped(int ms)
{
    // The pauses after a calibration run must not hold up an unplug. Only
    // the worker's own thread may ask whether it is being stopped.
    bool own = wxThread::This() == this;
    for (int waited = 0; waited < ms; waited += 50) {
        if (own && TestDestroy())
            return false;
        SleepMs(50);
    }
    return !(own && TestDestroy());
}
