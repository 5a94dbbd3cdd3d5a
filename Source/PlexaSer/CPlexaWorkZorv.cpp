// The Zorv board: its loop, its two-pointer dual modes and its edge rules.
#include "CPlexaWorkZorv.h"

#include "CConversionBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CPlexaApp.h"

#include <cstdio>

// Only the first bytes are listed; aggregate initialisation zeroes the rest of the 64-byte
// command.
const unsigned char CPlexaWorkZorv::s_startCommand[ZORV_REPORT_LEN] = {0x02, 0x01, 0x01};

// The plain Zorv has one user slot, two contacts per frame and its own report id.
CPlexaWorkZorv::CPlexaWorkZorv() : CPlexaWorkZorv("PlexaWorkZorv", 1, ZORV_CONTACTS, ZORV_REPORT_ID) {}

// The protected form lets a derived board reuse this class with its own work type, user count and
// report id; neither side of the split line has an owner yet.
CPlexaWorkZorv::CPlexaWorkZorv(const char* workType, int users, int fullContacts, int reportId)
    : CPlexaWorkZorvFamily(workType, users, fullContacts),
      m_nReportId(reportId),
      m_ptBoard2{0.0, 0.0},
      m_nSideOwner1(SPLIT_OWNER_NONE),
      m_nSideOwner2(SPLIT_OWNER_NONE)
{
}

CPlexaWorkZorv::~CPlexaWorkZorv() = default;

wxThread::ExitCode CPlexaWorkZorv::Entry()
{
    // The Zorv counts failed reads, so the loop repeats the start command and reports the board
    // gone and back.
    RunLoop(true);
    return 0;
}

void CPlexaWorkZorv::ProcessReport(int len)
{
    // Any read that is not exactly one full report is dropped before the id check.
    if (!m_pData || len != ZORV_REPORT_LEN)
        return;
    if (!CheckPacket() || !ParsePacket())
        return;
    // The state is read once, so both tests see the same value even if the main thread changes it
    // during the turn.
    unsigned state = m_state;
    if (state == WORK_NORMAL) {
        auto lock = TouchLock();
        OnTouchByMode();
    } else if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        OnOrient();
    }
}

bool CPlexaWorkZorv::CheckPacket()
{
    // Only the first byte is checked: the report id given to the constructor.
    return m_pData && m_pData[0] == m_nReportId;
}

bool CPlexaWorkZorv::ParsePacket()
{
    return DecodeZorvReport(m_pData.get(), ZORV_REPORT_LEN, m_nReportId, ZORV_CONTACTS, m_report);
}

void CPlexaWorkZorv::PrintDriverSettings() const
{
    std::printf("**Quendor**VALUE1>>%d  VALUE2>>%d  m_bGesture>>%d\n", m_nValue1.load(),
                m_nValue2.load(), m_bGesture.load());
    std::fflush(stdout);
}

bool CPlexaWorkZorv::Control(int command, int arg)
{
    if (command == CONTROL_DUAL_SPLIT || command == CONTROL_DUAL_OFF) {
        auto lock = TouchLock();
        m_nSideOwner1 = SPLIT_OWNER_NONE;
        m_nSideOwner2 = SPLIT_OWNER_NONE;
    }
    return CPlexaWorkZorvFamily::Control(command, arg);
}

bool CPlexaWorkZorv::CheckSideKey(int x, int y, int type)
{
    // While a zone-1 key is held every touch is the key's, until the release
    // clears the latch.
    if (!m_bDualSplit && m_bKeyDown1)
        return true;
    return CPlexaWorkZorvFamily::CheckSideKey(x, y, type);
}

bool CPlexaWorkZorv::AcceptScreenPoint(const ScreenPoint& pt) const
{
    // The bounds are strict: with a width of 1920, x = 0 and x = 1920 are both dropped and only 1
    // to 1919 pass. The same applies to y.
    return pt.x > 0 && pt.x < m_nScreenWidth && pt.y > 0 && pt.y < m_nScreenHeight;
}

int CPlexaWorkZorv::CommonMeasure() const
{
    // Only contact 1 is measured, unlike the family's measure, which uses both contacts.
    return ZorvCommonMeasure(m_report.contact[0]);
}

void CPlexaWorkZorv::OnCommonTouch()
{
    auto lock = TouchLock();
    const ContactRecord& c1 = m_report.contact[0];
    // Any status other than touching, including values that are neither 7 nor 0, is treated as a
    // release.
    if (c1.status == ZORV_TOUCHING) {
        m_ptBoard.x = c1.x;
        m_ptBoard.y = c1.y;
        OnTouchDown();
    } else {
        OnTouchUp();
    }
}

void CPlexaWorkZorv::OnTouchDown2()
{
    auto lock = TouchLock();
    // The second point is stored before the side-key test, so OnTouchUp2 releases at the last
    // converted point even when a key took the touch.
    ScreenPoint pt = m_pConversion->Convert(m_ptBoard2);
    m_ptScreen2 = pt;
    if (CheckSideKey((int)m_ptBoard2.x, (int)m_ptBoard2.y, 0))
        return;
    // These bounds are inclusive, unlike AcceptScreenPoint: x = 0 and x = width are forwarded
    // here.
    if (pt.x >= 0 && pt.x <= m_nScreenWidth && pt.y >= 0 && pt.y <= m_nScreenHeight)
        m_pMouseCtrl->ForwardMouseEvent(pt.x, pt.y, MOUSE_DOWN);
}

void CPlexaWorkZorv::OnTouchUp2()
{
    auto lock = TouchLock();
    // The release goes to the forwarded pointer at the last stored point, and the zone-2 key latch
    // is cleared.
    m_pMouseCtrl->ForwardMouseEvent(m_ptScreen2.x, m_ptScreen2.y, MOUSE_UP);
    m_bKeyDown2 = 0;
}

void CPlexaWorkZorv::OnDualFull()
{
    auto lock = TouchLock();
    std::printf("OnDualFull\n");
    std::fflush(stdout);
    const ContactRecord& c1 = m_report.contact[0];
    const ContactRecord& c2 = m_report.contact[1];
    // A contact whose status is neither lifted nor touching is skipped. Contact 1 is always
    // handled before contact 2.
    if (c1.status == ZORV_LIFTED || c1.status == ZORV_TOUCHING) {
        m_ptBoard.x = c1.x;
        m_ptBoard.y = c1.y;
        if (c1.status == ZORV_LIFTED)
            OnTouchUp();
        else
            OnTouchDown();
    }
    if (c2.status == ZORV_LIFTED || c2.status == ZORV_TOUCHING) {
        m_ptBoard2.x = c2.x;
        m_ptBoard2.y = c2.y;
        if (c2.status == ZORV_LIFTED)
            OnTouchUp2();
        else
            OnTouchDown2();
    }
}

void CPlexaWorkZorv::OnDualSplit()
{
    auto lock = TouchLock();
    std::printf("OnDualSplit\n");
    std::fflush(stdout);
    const ContactRecord& c1 = m_report.contact[0];
    const ContactRecord& c2 = m_report.contact[1];
    SplitInput in;
    in.touching1 = c1.status == ZORV_TOUCHING;
    in.touching2 = c2.status == ZORV_TOUCHING;
    in.lifted1 = c1.status == ZORV_LIFTED;
    in.lifted2 = c2.status == ZORV_LIFTED;
    // Both contacts are converted whatever their status, because the plan compares their screen x
    // with the split line.
    in.x1 = m_pConversion->Convert(BoardPoint{(double)c1.x, (double)c1.y}).x;
    in.x2 = m_pConversion->Convert(BoardPoint{(double)c2.x, (double)c2.y}).x;
    in.owner1 = m_nSideOwner1;
    in.owner2 = m_nSideOwner2;
    in.mid = SplitMid(m_nMid, m_pConversion->GetTarget());
    const SplitPlan plan = PlanSplit(in);

    for (int i = 0; i < plan.count; ++i) {
        const SplitStep& s = plan.steps[i];
        // The source defaults to contact 1; the midpoint of (100, 200) and (300, 400) is (200,
        // 300).
        BoardPoint from{(double)c1.x, (double)c1.y};
        if (s.source == SPLIT_FROM_CONTACT2)
            from = BoardPoint{(double)c2.x, (double)c2.y};
        else if (s.source == SPLIT_FROM_MIDPOINT)
            from = BoardPoint{(c1.x + c2.x) / 2.0, (c1.y + c2.y) / 2.0};
        RunSplitStep(s.kind, from, m_ptBoard2);
    }
    // The owners change only after every step has run, and only when the plan asks for it.
    if (plan.setOwners) {
        m_nSideOwner1 = plan.owner1;
        m_nSideOwner2 = plan.owner2;
    }
}

void CPlexaWorkZorv::OnOrient()
{
    // Any status other than lifted counts as touching for calibration.
    OrientStep(m_report.contact[0].status != ZORV_LIFTED, ORIENT_PRINT_DONE);
}
