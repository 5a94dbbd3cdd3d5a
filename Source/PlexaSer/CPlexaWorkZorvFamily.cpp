// The behaviour the Zorv family's boards share.
#include "CPlexaWorkZorvFamily.h"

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
#include <mutex>

// The screen size is copied once, here. The key latch is bound to the two key-down flags.
// Classification starts pending, so the first contact gets measured.
CPlexaWorkZorvFamily::CPlexaWorkZorvFamily(const char* workType, int users, int fullContacts)
    : m_bGesture(0),
      m_bSizeReport(false),
      m_bClassifyPending(true),
      m_nValue1(0),
      m_nValue2(0),
      m_nScreenWidth(CurrentScreenGeometry().nScreenWidth),
      m_nScreenHeight(CurrentScreenGeometry().nScreenHeight),
      m_full(users, fullContacts),
      m_keyLatch(m_bKeyDown1, m_bKeyDown2)
{
    m_strWorkType = workType;
    m_nDataLen = ZORV_REPORT_LEN;
}

CPlexaWorkZorvFamily::~CPlexaWorkZorvFamily() = default;

// ---------------------------------------------------------------- the loop

int CPlexaWorkZorvFamily::ProcessReconnectLimit()
{
    static std::once_flag s_once;
    static int s_nLimit = 0;
    // Only the first family object to get here computes the limit; every later object, of any
    // board class, reuses that number for the rest of the process.
    std::call_once(s_once, [this] { s_nLimit = ReconnectLimit(); });
    return s_nLimit;
}

void CPlexaWorkZorvFamily::RunLoop(bool countFailures)
{
    // Without failure counting the limit is 0 and never used.
    const int limit = countFailures ? ProcessReconnectLimit() : 0;
    // The start command is sent once before any read, and its result is not checked here.
    SendStartCommand();
    int failures = 0;
    bool connected = true;
    while (!TestDestroy() && m_state != WORK_STOP) {
        // The buffer is zeroed before each read, so a short read leaves no bytes of the previous
        // report behind.
        std::memset(m_pData.get(), 0, m_nDataLen);
        int got = ReadPacket(m_pData.get(), ZORV_REPORT_LEN);
        if (!AcceptLength(got)) {
            if (countFailures) {
                // The failure counter and the connected flag go to OnReadFailed on each refused
                // read.
                OnReadFailed(failures, limit, connected, false);
            } else if (got < 0) {
                // A failing device answers at once; a pause keeps the loop
                // from spinning until the hot-plug thread unbinds the board.
                wxMilliSleep(1);
            }
            // Continuing skips the counter reset below, so only an unbroken run of failed reads
            // adds up.
            continue;
        }
        if (countFailures)
            OnFullPacket(connected);
        ProcessReport(got);
        // One good report clears the run of failures.
        failures = 0;
    }
}

int CPlexaWorkZorvFamily::GetPacketKind()
{
    // The family's loops do not dispatch by kind.
    return PACKET_KEY;
}

// ---------------------------------------------------------------- device

int CPlexaWorkZorvFamily::SendStartCommand()
{
    // This path uses the raw write directly, while Init goes through WritePacket.
    return WriteRawPacket(StartCommand(), ZORV_REPORT_LEN);
}

bool CPlexaWorkZorvFamily::Init(CDeviceBase* dev)
{
    // The settings load before the base Init; LoadDriverSettings always returns true.
    if (!LoadDriverSettings())
        return false;
    if (!CPlexaWorkBase::Init(dev))
        return false;
    // A board that never takes the start command is given up on, so the
    // hot-plug thread that binds it goes on.
    for (int i = 0; i < START_COMMAND_TRIES; ++i) {
        // A write counts only if all 64 bytes go out. With 10 tries 50 ms apart, Init waits about
        // half a second before it gives up.
        if (WritePacket(StartCommand(), ZORV_REPORT_LEN) == ZORV_REPORT_LEN)
            return true;
        wxMilliSleep(START_COMMAND_PAUSE_MS);
    }
    std::printf("**ZQLog**%s start command not accepted\n", (const char*)m_strWorkType.mb_str());
    std::fflush(stdout);
    return false;
}

// ---------------------------------------------------------------- settings

bool CPlexaWorkZorvFamily::LoadDriverSettings()
{
    int v1 = 0, v2 = 0, gesture = 0;
    // All three values start at zero before ReadDriverSet is called.
    ReadDriverSet(v1, v2, gesture);
    m_nValue1 = v1;
    m_nValue2 = v2;
    m_bGesture = gesture;
    // Called virtually, so a board class can print its own settings line.
    PrintDriverSettings();
    return true;
}

void CPlexaWorkZorvFamily::PrintDriverSettings() const
{
    std::printf("%s\n%s\nVALUE1=%d VALUE2=%d m_bGesture=%d\n", CONFIG_XML_PATH,
                (const char*)m_strWorkType.mb_str(), m_nValue1.load(), m_nValue2.load(),
                m_bGesture.load());
    std::fflush(stdout);
}

bool CPlexaWorkZorvFamily::Control(int command, int arg)
{
    switch (command) {
    case CONTROL_RELOAD_SETTINGS:
        return LoadDriverSettings();
    case CONTROL_SIZE_REPORT:
        // Argument 1 turns size reports on and returns true. Argument 0 turns them off and returns
        // whether they were on, so a second 0 returns false. Any other argument changes nothing
        // and returns false.
        if (arg == 1) {
            m_bSizeReport = true;
            return true;
        }
        if (arg == 0)
            return m_bSizeReport.exchange(false);
        return false;
    case CONTROL_DUAL:
    case CONTROL_DUAL_SPLIT:
    case CONTROL_DUAL_OFF:
    case CONTROL_SPLIT_X:
        // All four dual-user commands go to one handler.
        return ControlDualUser(command, arg);
    default:
        return CPlexaWorkBase::Control(command, arg);
    }
}

// ---------------------------------------------------------------- soft keys

bool CPlexaWorkZorvFamily::KeyTouch(KeyTouchState state)
{
    const ContactRecord& c1 = m_report.contact[0];
    // The hit test uses contact 1's board position; a negative zone means no key, and the report
    // goes on to the pointer.
    int z = m_pSidekey->HitTest(c1.x, c1.y);
    if (z < 0)
        return false;
    m_keyLatch.Touch(*m_pSidekey, z, m_bDualSplit, state);
    return true;
}

bool CPlexaWorkZorvFamily::CheckSideKey(int x, int y, int type)
{
    (void)type;
    // Without a soft-key process, no touch is ever a key.
    if (!m_pSidekey)
        return false;
    int z = m_pSidekey->HitTest(x, y);
    if (z < 0)
        return false;
    m_keyLatch.Press(*m_pSidekey, z, m_bDualSplit);
    return true;
}

// ---------------------------------------------------------------- pointer

ScreenPoint CPlexaWorkZorvFamily::ConvertBoard() const
{
    return m_pConversion->Convert(m_ptBoard);
}

bool CPlexaWorkZorvFamily::AcceptScreenPoint(const ScreenPoint&) const
{
    // The family accepts every point; the Zorv overrides this to drop the edges.
    return true;
}

int CPlexaWorkZorvFamily::CommonMeasure() const
{
    // This measure combines both contacts of the report.
    return ZorvikCommonMeasure(m_report.contact[0], m_report.contact[1]);
}

int CPlexaWorkZorvFamily::FullMeasure(int size) const
{
    return ZorvikFullMeasure(size);
}

void CPlexaWorkZorvFamily::OnTouchDown()
{
    auto lock = TouchLock();
    // The side keys are tested in board coordinates before conversion; a hit takes the touch.
    if (CheckSideKey((int)m_ptBoard.x, (int)m_ptBoard.y, 0))
        return;
    ScreenPoint pt = ConvertBoard();
    // A refused point returns before m_ptScreen is set, so a later release uses the last accepted
    // point.
    if (!AcceptScreenPoint(pt))
        return;
    m_ptScreen = pt;
    // With neither size reports nor gestures on, the press goes out at once and nothing is
    // measured.
    if (!m_bSizeReport && !m_bGesture) {
        m_pMouseCtrl->MouseEvent(pt.x, pt.y, MOUSE_DOWN);
        return;
    }
    // Otherwise the held-start helper owns the press, and the callback announces the tool and
    // clears the pending flag.
    m_held.Press(*m_pMouseCtrl, pt.x, pt.y, MOUSE_DOWN, [this] {
        AnnounceTool(CommonMeasure(), m_bSizeReport, m_nValue1, m_nValue2, CommonVerdictStyle());
        m_bClassifyPending = false;
    });
}

void CPlexaWorkZorvFamily::OnTouchUp()
{
    auto lock = TouchLock();
    LiftFirstPointer();
    // The release re-arms classification and resets the held start, so the next contact is
    // measured again.
    m_bClassifyPending = true;
    m_held.Reset();
}

// ---------------------------------------------------------------- full mode

void CPlexaWorkZorvFamily::ClassifyContact(int size)
{
    // Measures at most once per contact, and only while size reports or gestures are on; pending
    // is set again by a release or by FullContactOneLifted.
    if (!(m_bSizeReport || m_bGesture) || !m_bClassifyPending)
        return;
    AnnounceTool(FullMeasure(size), m_bSizeReport, m_nValue1, m_nValue2, VERDICT_PRINT);
    m_bClassifyPending = false;
}

void CPlexaWorkZorvFamily::FullContactOneLifted()
{
    m_bKeyDown1 = 0;
    m_bClassifyPending = true;
}

void CPlexaWorkZorvFamily::FullAdd(const ContactRecord& c, bool boundsTest)
{
    // m_ptBoard and m_ptScreen are overwritten per contact, so after a frame they hold the last
    // contact added.
    m_ptBoard.x = c.x;
    m_ptBoard.y = c.y;
    ScreenPoint pt = ConvertBoard();
    m_ptScreen = pt;
    // The bounds test is inclusive, and m_ptScreen is already updated when the point is left out.
    if (boundsTest && (pt.x < 0 || pt.x > m_nScreenWidth || pt.y < 0 || pt.y > m_nScreenHeight))
        return;
    m_full.Add(pt.x, pt.y);
}

void CPlexaWorkZorvFamily::FullFinish(bool classify, int size, const FullFrameStyle& style)
{
    // The contacts are tracked before classifying and acting, so the frame's users are assigned
    // first.
    m_full.Track();
    if (classify)
        ClassifyContact(size);
    ActOnFullFrame(m_full, style);
}

// ---------------------------------------------------------------- calibration

void CPlexaWorkZorvFamily::OrientStep(bool touching, OrientPrints prints)
{
    const ContactRecord& c1 = m_report.contact[0];
    // The state is declared outside the locked block so it can still be used after the lock is
    // released.
    unsigned st;
    {
        auto lock = TouchLock();
        if (prints == ORIENT_PRINT_ZORVIK)
            std::printf("x=%d,y=%d,s=%x\n", c1.x, c1.y, c1.status);
        if (!touching) {
            if (prints == ORIENT_PRINT_ZORVIK)
                std::printf("m_is[0] == 0x00...\n");
            std::fflush(stdout);
            // A lifted contact resets the pending calibration point and ends the step.
            m_pOrient->ResetPoint();
            return;
        }
        if (prints == ORIENT_PRINT_ZORVIK)
            std::printf("orient ing...\n");
        m_ptBoard.x = c1.x;
        m_ptBoard.y = c1.y;
        if (prints == ORIENT_PRINT_ZORVIK)
            std::printf("x=%d,y=%d\n", c1.x, c1.y);
        std::fflush(stdout);
        st = m_state;
        // The state is read again under the lock because the main thread may have left calibration
        // since the report was dispatched.
        if (st != WORK_ORIENT_SCREEN && st != WORK_ORIENT_SIDEKEY)
            return;
        // A false answer means the run needs more samples; nothing else happens for this report.
        if (!m_pOrient->AddSample((int)m_ptBoard.x, (int)m_ptBoard.y))
            return;
    }
    // The run is saved and the conversion replaced: show the user where the
    // last mark landed, then take the new settings. No lock is held while
    // the worker pauses.
    if (prints == ORIENT_PRINT_ZORVIK)
        std::printf("m_state ==%u....return true\n", st);
    else if (prints == ORIENT_PRINT_DONE)
        std::printf("....return true\n");
    std::fflush(stdout);
    // Takes the state as it was read under the lock.
    ShowLastMarkThenTake(st);
}
