// The Zorvel board.
#include "CPlexaWorkZorvel.h"

#include <cstdio>

// A different start command from the Zorv's; aggregate initialisation zeroes the remaining bytes.
const unsigned char CPlexaWorkZorvel::s_startCommand[ZORV_REPORT_LEN] = {0x05, 0x01, 0x01, 0x1F};

// Uses the same config section as the Zorv, with Zorvel's user count and report id.
CPlexaWorkZorvel::CPlexaWorkZorvel()
    : CPlexaWorkZorv("PlexaWorkZorv", ZORVEL_USERS, ZORV_CONTACTS, ZORVEL_REPORT_ID)
{
}

CPlexaWorkZorvel::~CPlexaWorkZorvel() = default;

wxThread::ExitCode CPlexaWorkZorvel::Entry()
{
    std::printf("Zorv H Entry\n");
    std::fflush(stdout);
    // Failed reads are not counted; a negative read only pauses 1 ms.
    RunLoop(false);
    return 0;
}

void CPlexaWorkZorvel::ProcessReport(int len)
{
    if (!m_pData || len != ZORV_REPORT_LEN)
        return;
    // Every full-length report is printed before its checks.
    PrintReport(m_pData.get(), ZORV_REPORT_LEN, 1);
    if (!CheckPacket() || !ParsePacket())
        return;
    unsigned state = m_state;
    // Calibration is tested before normal work.
    if (state == WORK_ORIENT_SCREEN || state == WORK_ORIENT_SIDEKEY) {
        OnOrient();
    } else if (state == WORK_NORMAL) {
        auto lock = TouchLock();
        // The soft keys see the report before any pointer mode; a key takes it whole.
        if (CheckKeyTouch())
            return;
        // Either dual mode uses the full-touch path.
        if (m_bDual || m_bDualSplit)
            OnFullTouch();
        else
            OnCommonTouch();
    }
}

bool CPlexaWorkZorvel::CheckKeyTouch()
{
    int s = m_report.contact[0].status;
    // Any status other than lifted or touching becomes KEY_TOUCH_OTHER.
    return KeyTouch(s == ZORV_LIFTED     ? KEY_TOUCH_LIFTED
                    : s == ZORV_TOUCHING ? KEY_TOUCH_PRESSED
                                         : KEY_TOUCH_OTHER);
}

void CPlexaWorkZorvel::OnFullTouch()
{
    auto lock = TouchLock();
    // The frame's contacts are cleared on every report.
    m_full.Clear();
    const ContactRecord& c1 = m_report.contact[0];
    const bool lifted = c1.status == ZORV_LIFTED;
    if (lifted)
        FullContactOneLifted();
    std::printf("mouseid: %d----%d\n", m_full.MouseId(), m_full.UserId(0));
    std::fflush(stdout);
    // Only touching contacts are added, with no screen-bounds test.
    for (int c = 0; c < ZORV_CONTACTS; ++c)
        if (m_report.contact[c].status == ZORV_TOUCHING)
            FullAdd(m_report.contact[c], false);
    // Classifies only when contact 1 is not lifted.
    FullFinish(!lifted, FullModeSize(c1), {false, false, true});
}

int CPlexaWorkZorvel::FullMeasure(int size) const
{
    return ZorvelFullMeasure(size);
}

void CPlexaWorkZorvel::OnOrient()
{
    // Same calibration step as the Zorv, but with no prints.
    OrientStep(m_report.contact[0].status != ZORV_LIFTED, ORIENT_PRINT_NONE);
}
