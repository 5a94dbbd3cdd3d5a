// The work thread base: set-up and tear-down of the owned objects, the
// generic read loop and the base behaviours of the board operations.
#include "CPlexaWorkBase.h"

#include "BoardTraits.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "DeviceInfo.h"

#include <cstdio>
#include <cstring>

namespace {

// The read time-out assumed when a device reports none.
const int kDefaultTimeoutMs = 500;

// Writes the running board type into config.xml; Release passes "" to mark that no board runs.
void WriteCurrentRunType(const char* type)
{
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.WriteAttr("Global", "CurrentRun", "TYPE", type);
        cfg.Save();
    }
    cfg.Close();
}

} // namespace

// The 8-byte packet length matches CheckPacket's frame; m_nMid starts at -1 until the companion
// sends a split line.
CPlexaWorkBase::CPlexaWorkBase()
    : wxThread(wxTHREAD_JOINABLE),
      m_ptBoard{0.0, 0.0},
      m_nDataLen(8),
      m_bKeyDown1(0),
      m_bKeyDown2(0),
      m_state(WORK_NORMAL),
      m_bDual(false),
      m_bDualSplit(false),
      m_nMid(-1)
{
}

CPlexaWorkBase::~CPlexaWorkBase()
{
    Release();
}

void CPlexaWorkBase::SetBoardVariant(int) {}

// Takes ownership of `dev` even when it is null. The side keys get the pointer injector and a
// callback reading the current m_ptScreen, and the packet buffer is allocated last, zero-filled
// and never smaller than one byte. Always returns true.
bool CPlexaWorkBase::Init(CDeviceBase* dev)
{
    m_pDev.reset(dev);
    SaveDevicePath();
    std::printf("---------------------m_strWorkType: %s\n", (const char*)m_strWorkType.mb_str());
    std::fflush(stdout);

    m_pConversion = CreateConversion(m_strWorkType, "coordinate");
    if (m_pConversion)
        m_pConversion->Init();
    m_pMouseCtrl.reset(CreateMouseCtrl(m_strWorkType));
    if (m_pMouseCtrl)
        m_pMouseCtrl->LoadConstants();
    m_pOrient.reset(new COrientProcess(m_strWorkType));
    bool hasHand = m_pDev && m_pDev->m_bHasHand;
    m_pSidekey.reset(new CSidekeyProcess(hasHand, m_strWorkType));
    m_pSidekey->SetPointer(m_pMouseCtrl.get(), [this](int& x, int& y) {
        x = m_ptScreen.x;
        y = m_ptScreen.y;
    });
    m_pSidekey->LoadSettings();

    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        const wxScopedCharBuffer type = m_strWorkType.mb_str();
        cfg.WriteAttr("Global", "CurrentRun", "TYPE", type.data());
        cfg.WriteInt(type.data(), "Flag", "Is_Had_Hand", hasHand ? 1 : 0);
        cfg.Save();
    }
    cfg.Close();

    m_pData.reset(new unsigned char[m_nDataLen > 0 ? m_nDataLen : 1]());
    return true;
}

// The device is closed before it is deleted; the remaining objects are reset so a later call finds
// nothing to close.
void CPlexaWorkBase::Release()
{
    WriteCurrentRunType("");
    if (m_pDev) {
        m_pDev->Close();
        m_pDev.reset();
    }
    // The side keys borrow the pointer injector: they let go of it first.
    if (m_pSidekey)
        m_pSidekey->SetPointer(nullptr, nullptr);
    m_pMouseCtrl.reset();
    m_pConversion.reset();
    m_pOrient.reset();
    m_pSidekey.reset();
    m_pData.reset();
}

void CPlexaWorkBase::SaveDevicePath()
{
    if (!m_pDev || !m_pDev->m_pDevPath)
        return;
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.WriteAttr("Global", "Device", "path", m_pDev->m_pDevPath);
        cfg.Save();
    }
    cfg.Close();
}

// Allows about two seconds of failed reads: a 500 ms time-out gives 2000/500 - 1 = 3 and 100 ms
// gives 19, while 1000 ms or more would give 1 or less and is raised to 1.
int CPlexaWorkBase::ReconnectLimit() const
{
    int timeout = (m_pDev && m_pDev->m_nTimeout > 0) ? m_pDev->m_nTimeout : kDefaultTimeoutMs;
    int limit = 2000 / timeout - 1;
    // A time-out of a second or more would give no limit at all; the board
    // is still retried and reported gone.
    return limit > 0 ? limit : 1;
}

wxThread::ExitCode CPlexaWorkBase::Entry()
{
    const int limit = ReconnectLimit();
    std::printf("**ZQLog**WorkBase::Entry()>>%d\n", limit);
    std::fflush(stdout);
    // Boards with HABIT_SILENT_LOOP get no start command and no failure handling; failed reads are
    // simply retried.
    const bool silent = HasHabit(m_strWorkType, HABIT_SILENT_LOOP);
    if (!silent)
        SendStartCommand();

    int failures = 0;
    bool connected = true;
    while (!TestDestroy() && m_state != WORK_STOP) {
        std::memset(m_pData.get(), 0, m_nDataLen);
        // The buffer is zeroed first so a short read leaves no bytes of the previous packet, and
        // any length other than m_nDataLen counts as a failure.
        if (ReadPacket(m_pData.get(), m_nDataLen) != m_nDataLen) {
            if (!silent)
                OnReadFailed(failures, limit, connected);
            continue;
        }
        OnFullPacket(connected);
        HandlePacket();
        failures = 0;
    }
    return 0;
}

void CPlexaWorkBase::HandlePacket()
{
    if (CheckPacket() && ParsePacket())
        DispatchPacket(GetPacketKind());
}

// With limit 3, every failure from the fourth on resends the start command; the ninth, equal to
// 3*limit, reports the board gone once, since failures keep rising past it until a full packet
// resets them in Entry.
void CPlexaWorkBase::OnReadFailed(int& failures, int limit, bool& connected, bool printLimit)
{
    ++failures;
    wxMilliSleep(1);
    if (failures > limit)
        SendStartCommand();
    if (failures == 3 * limit) {
        wxGetApp().SendConnectToSoft(false);
        if (printLimit) {
            std::printf("TIME_LIMIT\n");
            std::fflush(stdout);
        }
        g_bSoftConnected = false;
        connected = false;
    }
}

// Acts only on the first full packet after the board was reported gone, and tells the companion it
// is back.
void CPlexaWorkBase::OnFullPacket(bool& connected)
{
    if (connected)
        return;
    if (HasHabit(m_strWorkType, HABIT_RECONNECT_CONTROL))
        Control(CONTROL_RECONNECTED, 0);
    wxGetApp().SendConnectToSoft(true);
    connected = true;
}

// Kinds outside 0..9 are hardware keys, handled only when the device reports a hand.
void CPlexaWorkBase::DispatchPacket(int kind)
{
    switch (kind) {
    case PACKET_TOUCH_DOWN: OnTouchDown(); break;
    case PACKET_TOUCH_DOWN2: OnTouchDown2(); break;
    case PACKET_TOUCH_UP: OnTouchUp(); break;
    case PACKET_TOUCH_UP2: OnTouchUp2(); break;
    case PACKET_KIND4: OnPacketKind4(); break;
    case PACKET_KIND5: OnPacketKind5(); break;
    case PACKET_KIND6: OnPacketKind6(); break;
    case PACKET_KIND7: OnPacketKind7(); break;
    case PACKET_KIND8: OnPacketKind8(); break;
    case PACKET_KIND9: OnPacketKind9(); break;
    default:
        if (m_pDev && m_pDev->m_bHasHand)
            ProcessKeyCode();
        break;
    }
}

// A frame is 8 bytes starting 0xEE or 0xAA whose last byte is the XOR of the first seven; for EE
// 00 00 00 00 00 01 the check byte must be EF.
bool CPlexaWorkBase::CheckPacket()
{
    if (!m_pData || m_nDataLen < 8)
        return false;
    const unsigned char* d = m_pData.get();
    if (d[0] != 0xEE && d[0] != 0xAA)
        return false;
    unsigned char sum = 0;
    for (int i = 0; i < 7; ++i)
        sum ^= d[i];
    return sum == d[7];
}

int CPlexaWorkBase::ReadPacket(unsigned char* buf, int len)
{
    return m_pDev ? m_pDev->Read(buf, len) : -1;
}

int CPlexaWorkBase::WritePacket(const unsigned char* buf, int len)
{
    if (!m_pDev) {
        std::printf("m_pDev = NULL\n");
        std::fflush(stdout);
        return -1;
    }
    return m_pDev->Write(buf, len);
}

int CPlexaWorkBase::ReadRawPacket(unsigned char* buf, int len)
{
    return m_pDev ? m_pDev->ReadRaw(buf, len) : -1;
}

int CPlexaWorkBase::WriteRawPacket(const unsigned char* buf, int len)
{
    return m_pDev ? m_pDev->WriteRaw(buf, len) : -1;
}

int CPlexaWorkBase::SendStartCommand()
{
    return m_pDev ? m_pDev->SendStartCommand() : -1;
}

// The base versions below do nothing; each board class overrides what its packets need.
bool CPlexaWorkBase::LoadDriverSettings() { return false; }
bool CPlexaWorkBase::LoadPenKeySettings() { return false; }
void CPlexaWorkBase::OnOrient() {}
void CPlexaWorkBase::OnCommonTouch() {}
void CPlexaWorkBase::OnDualFull() {}
void CPlexaWorkBase::OnDualSplit() {}
void CPlexaWorkBase::OnTouchDown() {}
void CPlexaWorkBase::OnTouchDown2() {}
void CPlexaWorkBase::OnTouchUp() {}
void CPlexaWorkBase::OnTouchUp2() {}
void CPlexaWorkBase::OnPacketKind4() {}
void CPlexaWorkBase::OnPacketKind5() {}
void CPlexaWorkBase::OnPacketKind6() {}
void CPlexaWorkBase::OnPacketKind7() {}
void CPlexaWorkBase::OnPacketKind9() {}
void CPlexaWorkBase::OnPacketKind8() {}

// True whenever the point lies in a side-key zone; the key is pressed only for types 1 and 2, so
// any other type just reports the hit.
bool CPlexaWorkBase::CheckSideKey(int x, int y, int type)
{
    if (!m_pSidekey)
        return false;
    int zone = m_pSidekey->HitTest(x, y);
    if (zone < 0)
        return false;
    if (type == 1 || type == 2)
        PressKeyOnce(zone, type);
    return true;
}

// ORIENT_CANCEL with a non-zero argument leaves the state as it is but still reports success.
// Without an orient object, a calibration command still switches the state.
bool CPlexaWorkBase::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_ORIENT_CANCEL:
        if (arg == 0)
            m_state = WORK_NORMAL;
        return true;
    case CONTROL_ORIENT_SCREEN:
    case CONTROL_ORIENT_SIDEKEY:
        // A refused run (a mark count the grid cannot hold) leaves the
        // board in normal work instead of swallowing every touch.
        if (m_pOrient && !m_pOrient->Start(arg, command)) {
            m_state = WORK_NORMAL;
            return false;
        }
        m_state = command == CONTROL_ORIENT_SCREEN ? WORK_ORIENT_SCREEN : WORK_ORIENT_SIDEKEY;
        return true;
    case CONTROL_SIDEKEY_RELOAD:
        if (m_pSidekey)
            m_pSidekey->ReloadFlag();
        return true;
    default:
        return false;
    }
}

// The argument of DUAL and DUAL_SPLIT is the companion's port for the dual socket; turning one
// mode on does not clear the other's flag, only DUAL_OFF clears both.
bool CPlexaWorkBase::ControlDualUser(int command, int arg)
{
    switch (command) {
    case CONTROL_DUAL:
        m_bDual = true;
        wxGetApp().OpenDualSock(arg);
        return true;
    case CONTROL_DUAL_SPLIT:
        m_bDualSplit = true;
        wxGetApp().OpenDualSock(arg);
        return true;
    case CONTROL_DUAL_OFF:
        m_bDual = false;
        m_bDualSplit = false;
        wxGetApp().CloseDualSock();
        return true;
    case CONTROL_SPLIT_X:
        m_nMid = arg;
        std::printf("mid = %d\n", arg);
        std::fflush(stdout);
        return true;
    default:
        return false;
    }
}

// Without a companion the driver clicks at once; otherwise it waits BARD_WAIT_MS and clicks unless
// the pen was reported in the board frame.
bool CPlexaWorkBase::AskCompanionForButton()
{
    if (!g_bSoftConnected)
        return true;
    wxGetApp().OnSend("bard", 4);
    // No lock is held over the wait: the main thread sets the flag when the
    // companion answers "InBoardFrm".
    PauseUnlessStopped(BARD_WAIT_MS);
    return !g_bInBoardFrame;
}

// A refused conversion is still taken when there is none in use.
void CPlexaWorkBase::ReloadConversion()
{
    std::unique_ptr<CConversionBase> next = CreateConversion(m_strWorkType, "coordinate");
    if (!next)
        return;
    next->Init();
    // A grid the conversion refuses leaves the calibration in use as it is.
    if (next->WasRefused() && m_pConversion)
        return;
    m_pConversion = std::move(next);
}

bool CPlexaWorkBase::IsSameDevice(const DeviceInfo* info)
{
    return m_pDev && info && m_pDev->IsSameDevice(info);
}

// Byte 2 of the packet is the key code; codes missing from m_mapKeyCode are ignored.
void CPlexaWorkBase::ProcessKeyCode()
{
    if (!m_pData || m_nDataLen < 3 || !m_pSidekey)
        return;
    auto it = m_mapKeyCode.find(m_pData[2]);
    if (it != m_mapKeyCode.end())
        m_pSidekey->StartSoftKey(it->second);
}

// Runs on the main thread from the application's timers; the touch lock keeps the timer's
// OnTouchUp from interleaving with the worker's handling of a report.
void CPlexaWorkBase::OnAppEvent(int which)
{
    if (which == APP_TIMER_TOUCHUP) {
        auto lock = TouchLock();
        OnTouchUp();
    } else if (which == APP_TIMER_SIDEKEY && m_pSidekey)
        m_pSidekey->FinishKey();
}

// The line holds 64 bytes at three characters each plus two line ends, 194 in all, so len and
// lineEnds are clamped to fit; {0x1A, 0xF0} with one line end prints "1A F0 \n".
void CPlexaWorkBase::PrintReport(const unsigned char* data, int len, int lineEnds)
{
    enum { MAX_PRINTED = 64, MAX_LINE_ENDS = 2 };
    static const char hex[] = "0123456789ABCDEF";
    char line[MAX_PRINTED * 3 + MAX_LINE_ENDS];
    if (len > MAX_PRINTED)
        len = MAX_PRINTED;
    if (lineEnds > MAX_LINE_ENDS)
        lineEnds = MAX_LINE_ENDS;
    int n = 0;
    for (int i = 0; i < len; ++i) {
        line[n++] = hex[data[i] >> 4];
        line[n++] = hex[data[i] & 0x0F];
        line[n++] = ' ';
    }
    for (int i = 0; i < lineEnds; ++i)
        line[n++] = '\n';
    std::fwrite(line, 1, n, stdout);
    std::fflush(stdout);
}

// Only the worker's own thread can see TestDestroy, so another caller sleeps the full time; 120 ms
// sleeps 50, 50 and 20.
bool CPlexaWorkBase::PauseUnlessStopped(int ms)
{
    // Calibration pauses must not hold up an unplug.
    const bool own = wxThread::This() == this;
    for (int waited = 0; waited < ms; waited += 50) {
        if (own && TestDestroy())
            return false;
        wxMilliSleep(ms - waited < 50 ? ms - waited : 50);
    }
    return !(own && TestDestroy());
}

int CPlexaWorkBase::DeviceWorkType() const
{
    return m_pDev ? m_pDev->m_nWorkType : -1;
}
