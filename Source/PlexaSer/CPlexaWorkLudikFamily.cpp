// The Ludik family's read loop, device access, settings, commands and
// calibration step; the touch handlers are in CPlexaWorkLudikFamilyTouch.cpp.
#include "CPlexaWorkLudikFamily.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "ScreenGeometry.h"

#include <cstdio>
#include <cstring>

namespace {

// Ludik's settings when config.xml cannot be read.
const int kFallbackValue1 = 31;
const int kFallbackValue2 = 93;

} // namespace

// m_member is the first member declared, so it is bound before m_full reads its row. User slots
// are the row's slots less one, or 1 when the row gives none; for example 16 slots leaves 15
// besides the primary.
CPlexaWorkLudikFamily::CPlexaWorkLudikFamily(LudikMemberId member)
    : m_member(LudikMemberRow(member)),
      m_bKeyPen(0),
      m_bGesture(0),
      m_bSendPress(false),
      m_bFirstSample(true),
      m_nValue1(0),
      m_nValue2(0),
      m_ptBoard2{0.0, 0.0},
      m_nScreenWidth(CurrentScreenGeometry().nScreenWidth),
      m_nScreenHeight(CurrentScreenGeometry().nScreenHeight),
      m_nChunksLeft(-1),
      m_bFrameMayDecide(false),
      m_nFramePress(0),
      m_full(m_member.slots > 0 ? m_member.slots - 1 : 1, MAX_FRAME_CONTACTS,
             m_member.primaryFirstFree ? PRIMARY_FIRST_FREE : PRIMARY_FIRST_ONLY),
      m_keyLatch(m_bKeyDown1, m_bKeyDown2)
{
    // The work type also names the config section that LoadKeyPen reads.
    m_strWorkType = m_member.workType;
    m_nDataLen = LUDIK_REPORT_LEN;
}

CPlexaWorkLudikFamily::~CPlexaWorkLudikFamily() = default;

void CPlexaWorkLudikFamily::PrintLine(const char* text) const
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the loop

wxThread::ExitCode CPlexaWorkLudikFamily::Entry()
{
    if (m_member.entryBeforeStart)
        PrintLine(m_member.entryBeforeStart);
    SendStartCommand();
    if (m_member.entryAfterStart)
        PrintLine(m_member.entryAfterStart);
    // The buffer is zeroed each turn, so a short read cannot leave bytes of the previous report
    // behind.
    while (!TestDestroy() && m_state != WORK_STOP) {
        std::memset(m_pData.get(), 0, m_nDataLen);
        int got = ReadPacket(m_pData.get(), LUDIK_REPORT_LEN);
        // Any length other than the row's reportLen is skipped. Only a negative result pauses; a
        // read of 0 retries at once.
        if (got != m_member.reportLen) {
            // A failing device answers at once; a pause keeps the loop from
            // spinning until the hot-plug thread unbinds the board.
            if (got < 0)
                wxMilliSleep(1);
            continue;
        }
        ProcessReport(got);
    }
    return 0;
}

void CPlexaWorkLudikFamily::ProcessReport(int len)
{
    // ProcessReport is public and can be called without Entry, so it repeats the length check
    // itself. A null buffer does nothing.
    if (!m_pData || len != m_member.reportLen)
        return;
    if (m_member.hexPrint)
        PrintReport(m_pData.get(), LUDIK_REPORT_LEN, 1);
    // The report id is checked first, then both contacts are decoded into m_Contact, which every
    // handler below reads.
    if (!CheckPacket() || !ParsePacket())
        return;
    const unsigned state = m_state;
    // During calibration, reports go only to OnOrient; keys and touches are not processed.
    if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        OnOrient();
        return;
    }
    auto lock = TouchLock();
    // Handlers run in this order: pen-tray keys, then soft keys, then touches. The first one that
    // claims the report ends it.
    if (m_member.penTrayKeys) {
        if (const char* code = LudikPenTrayCode(m_pData[1], m_bKeyPen != 0)) {
            m_pSidekey->SendCode(code, true);
            return;
        }
    }
    if (HandleKeyZone())
        return;
    OnTouchByMode();
}

bool CPlexaWorkLudikFamily::CheckPacket()
{
    // A negative reportId in the row accepts reports of any id.
    return m_pData && (m_member.reportId < 0 || m_pData[0] == m_member.reportId);
}

int CPlexaWorkLudikFamily::GetPacketKind()
{
    // The family's loop does not dispatch by kind.
    return PACKET_KEY;
}

bool CPlexaWorkLudikFamily::ParsePacket()
{
    if (!m_pData)
        return false;
    DecodeLudikReport(m_pData.get(), m_Contact);
    return true;
}

// ---------------------------------------------------------------- device

int CPlexaWorkLudikFamily::SendStartCommand()
{
    if (!m_pDev)
        return -1;
    // The command is zero-padded to the full report length after the row's start bytes.
    unsigned char command[LUDIK_REPORT_LEN] = {};
    std::memcpy(command, m_member.start, sizeof m_member.start);
    if (m_member.startAsFeature)
        return m_pDev->SendFeatureReport(command, LUDIK_REPORT_LEN);
    return m_pDev->WriteRaw(command, LUDIK_REPORT_LEN);
}

bool CPlexaWorkLudikFamily::Init(CDeviceBase* dev)
{
    // The family's LoadDriverSettings always returns true, so the base Init always runs and its
    // result is the answer. LoadKeyPen runs whatever that result is.
    bool ok = LoadDriverSettings() && CPlexaWorkBase::Init(dev);
    LoadKeyPen();
    return ok;
}

// ---------------------------------------------------------------- settings

void CPlexaWorkLudikFamily::LoadKeyPen()
{
    int keyPen = 0;
    // The buffer is kept in a named variable so that section.data() stays valid during the read.
    const wxScopedCharBuffer section = m_strWorkType.mb_str();
    CConfigXML cfg;
    // If config.xml cannot be opened, bKeyPen stays 0; Close is called either way.
    if (cfg.Open(CONFIG_XML_PATH))
        cfg.ReadInt(section.data(), "Flag", "bKeyPen", &keyPen, 0);
    cfg.Close();
    m_bKeyPen = keyPen;
}

bool CPlexaWorkLudikFamily::LoadDriverSettings()
{
    int v1 = 0, v2 = 0, gesture = 0;
    // The fallback pair is used only when ReadDriverSet fails and the row allows it. Otherwise the
    // values ReadDriverSet produced are stored.
    if (!ReadDriverSet(v1, v2, gesture) && m_member.settingsFallback) {
        v1 = kFallbackValue1;
        v2 = kFallbackValue2;
    }
    m_nValue1 = v1;
    m_nValue2 = v2;
    m_bGesture = gesture;
    PrintDriverSettings();
    return true;
}

void CPlexaWorkLudikFamily::PrintDriverSettings() const
{
    const int v1 = m_nValue1, v2 = m_nValue2, g = m_bGesture;
    // Rows with SETTINGS_SILENT return before the flush, so nothing is printed.
    switch (m_member.settingsPrint) {
    case SETTINGS_QUENDOR:
        std::printf("**Quendor**VALUE1>>%d VALUE2>>%d m_bGesture>>%d\n", v1, v2, g);
        break;
    case SETTINGS_ZQLOG:
        std::printf("**ZQLog**VALUE1>>%d VALUE2>>%d m_bGesture>>%d\n", v1, v2, g);
        break;
    case SETTINGS_EQUALS:
        std::printf("VALUE1=%d VALUE2=%d m_bGesture=%d\n", v1, v2, g);
        break;
    case SETTINGS_SILENT:
        return;
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------- commands

bool CPlexaWorkLudikFamily::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_SIDEKEY_RELOAD:
        std::printf("before bKeyPen=%d\n", m_bKeyPen.load());
        if (m_pSidekey)
            m_pSidekey->ReloadFlag();
        LoadKeyPen();
        std::printf("bKeyPen=%d\n", m_bKeyPen.load());
        std::fflush(stdout);
        return true;
    case CONTROL_RELOAD_SETTINGS:
        return LoadDriverSettings();
    case CONTROL_SIZE_REPORT:
        // With arg 1, size reporting turns on and the call returns true. With arg 0, it turns off
        // and returns true only if it was on. Any other arg returns false and changes nothing.
        if (arg == 1) {
            m_bSendPress = true;
            return true;
        }
        return arg == 0 && m_bSendPress.exchange(false);
    case CONTROL_DUAL:
    case CONTROL_DUAL_SPLIT:
    case CONTROL_DUAL_OFF:
    case CONTROL_SPLIT_X:
        // All four dual-user commands share ControlDualUser.
        return ControlDualUser(command, arg);
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

// ---------------------------------------------------------------- calibration

void CPlexaWorkLudikFamily::OnOrient()
{
    unsigned st;
    {
        auto lock = TouchLock();
        const LudikContact& c = m_Contact[0];
        // Status 0 on contact 0 clears the pending sample point and adds no sample.
        if (c.status == 0) {
            m_pOrient->ResetPoint();
            return;
        }
        m_ptBoard.x = c.x;
        m_ptBoard.y = c.y;
        // The state is read again under the lock, so a calibration that ended since ProcessReport
        // checked adds no sample.
        st = m_state;
        if (st != WORK_ORIENT_SCREEN && st != WORK_ORIENT_SIDEKEY)
            return;
        // False means the run is not complete yet.
        if (!m_pOrient->AddSample(c.x, c.y))
            return;
    }
    // The run is saved: show where the last mark landed, then take the new
    // settings. No lock is held while the worker pauses.
    if (m_member.orientDonePrint)
        PrintLine("....return true");
    // The state passed on is the one read under the lock.
    ShowLastMarkThenTake(st);
}
