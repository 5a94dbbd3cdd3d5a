// The Zorvik board: its read loop and report, its common-mode rule and its
// full mode; the rest is the family's.
#include "CPlexaWorkZorvik.h"

#include "CDeviceBase.h"

#include <cstdio>

namespace {

// Prints one trace line and flushes at once, so it shows immediately even when stdout is buffered.
void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

// Only the first three bytes are given; the rest of the 64 are zero by aggregate initialisation.
const unsigned char CPlexaWorkZorvik::s_startCommand[ZORVIK_REPORT_LEN] = {0x02, 0x01, 0x01};

CPlexaWorkZorvik::CPlexaWorkZorvik()
    : CPlexaWorkZorvFamily("PlexaWorkZorvik", ZORVIK_USERS, ZORVIK_CONTACTS)
{
}

CPlexaWorkZorvik::~CPlexaWorkZorvik() = default;

wxThread::ExitCode CPlexaWorkZorvik::Entry()
{
    std::printf("ggg:%d\n", ProcessReconnectLimit());
    std::fflush(stdout);
    RunLoop(false);
    return 0;
}

void CPlexaWorkZorvik::ProcessReport(int len)
{
    // A missing buffer or any length other than 64 drops the report before it is traced or
    // decoded.
    if (!m_pData || len != ZORVIK_REPORT_LEN)
        return;
    PrintReport(m_pData.get(), ZORVIK_REPORT_LEN, 2);
    if (!CheckPacket() || !ParsePacket())
        return;
    // The state is read once, so both tests below see the same value even if another thread
    // changes it meanwhile.
    unsigned state = m_state;
    if (state == WORK_NORMAL) {
        // The touch lock covers the key check and the touch handler; OnFullTouch and OnCommonTouch
        // take TouchLock again inside it.
        auto lock = TouchLock();
        // A touch on a soft side key belongs to the key logic, so the pointer gets nothing from
        // this report.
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

bool CPlexaWorkZorvik::CheckPacket()
{
    return m_pData && m_pData[0] == ZORVIK_REPORT_ID;
}

bool CPlexaWorkZorvik::ParsePacket()
{
    return DecodeZorvReport(m_pData.get(), ZORVIK_REPORT_LEN, ZORVIK_REPORT_ID, ZORVIK_CONTACTS,
                            m_report);
}

bool CPlexaWorkZorvik::CheckKeyTouch()
{
    int s = m_report.contact[0].status;
    // Status 0 maps to lifted and 7 to pressed; any other status byte counts as neither.
    return KeyTouch(s == ZORVIK_LIFTED     ? KEY_TOUCH_LIFTED
                    : s == ZORVIK_TOUCHING ? KEY_TOUCH_PRESSED
                                           : KEY_TOUCH_OTHER);
}

void CPlexaWorkZorvik::OnCommonTouch()
{
    auto lock = TouchLock();
    const ContactRecord& c1 = m_report.contact[0];
    const ContactRecord& c2 = m_report.contact[1];
    // One finger drives the pointer; two give their integer midpoint, e.g. (100,200) and (301,400)
    // give (200,300). Any other mix, such as contact 1 lifted or contact 2 with an odd status,
    // releases.
    if (c1.status == ZORVIK_TOUCHING && c2.status == ZORVIK_LIFTED) {
        m_ptBoard.x = c1.x;
        m_ptBoard.y = c1.y;
        OnTouchDown();
    } else if (c1.status == ZORVIK_TOUCHING && c2.status == ZORVIK_TOUCHING) {
        m_ptBoard.x = (c1.x + c2.x) / 2;
        m_ptBoard.y = (c1.y + c2.y) / 2;
        OnTouchDown();
    } else {
        OnTouchUp();
    }
}

void CPlexaWorkZorvik::OnFullTouch()
{
    auto lock = TouchLock();
    // Each report carries the whole frame, so the tracker starts empty every time.
    m_full.Clear();
    const ContactRecord& c1 = m_report.contact[0];
    bool lifted = c1.status == ZORVIK_LIFTED;
    if (lifted)
        FullContactOneLifted();
    // Only contacts with status 7 are added, out of all four records.
    for (int c = 0; c < ZORVIK_CONTACTS; ++c)
        if (m_report.contact[c].status == ZORVIK_TOUCHING)
            FullAdd(m_report.contact[c], true);
    // The size is measured only while contact 1 is down, and it comes from contact 1.
    FullFinish(!lifted, FullModeSize(c1), {true, false, false});
}

void CPlexaWorkZorvik::OnOrient()
{
    // Any non-zero status of contact 1 counts as touching here, while common mode needs exactly 7.
    OrientStep(m_report.contact[0].status != ZORVIK_LIFTED, ORIENT_PRINT_ZORVIK);
}
