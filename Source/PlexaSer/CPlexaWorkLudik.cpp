// The Ludik board: its variant sets the records of a report and its users.
#include "CPlexaWorkLudik.h"

#include <cstdio>

CPlexaWorkLudik::CPlexaWorkLudik()
    : CPlexaWorkLudikFamily(MEMBER_LUDIK), m_nPointsPerReport(DEFAULT_POINTS_PER_REPORT)
{
    m_full.SetSlots(DEFAULT_POINTS_PER_REPORT - 1);
}

CPlexaWorkLudik::~CPlexaWorkLudik() = default;

void CPlexaWorkLudik::SetBoardVariant(int n)
{
    if (n < 1 || n > LUDIK_MAX_RECORDS) {
        std::printf("**ZQLog**Ludik variant %d refused: a report holds 1 to %d records\n", n,
                    static_cast<int>(LUDIK_MAX_RECORDS));
        std::fflush(stdout);
        return;
    }
    auto lock = TouchLock();
    m_nPointsPerReport = n;
    m_full.SetSlots(n - 1);
}
