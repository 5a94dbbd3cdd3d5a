// The Ludik touch frame (work type 12). It comes in two sizes the hot-plug
// thread tells apart by product id: four contact records a report (1104,
// the default) or six (1106), told through SetBoardVariant. No count byte:
// each report is a whole frame, with as many users as records (the primary
// and the rest). Single-user touches follow contact 0 and stay strictly
// inside the screen; no pen-tray keys. The rest of its differences are its
// row of the members table.
#ifndef SLATEWICK_CPLEXAWORKLUDIK_H
#define SLATEWICK_CPLEXAWORKLUDIK_H

#include "CPlexaWorkLudikFamily.h"

#include <atomic>

class CPlexaWorkLudik : public CPlexaWorkLudikFamily {
public:
    enum { DEFAULT_POINTS_PER_REPORT = 4 };

    CPlexaWorkLudik();
    ~CPlexaWorkLudik() override;

    // `n` records a report (1 to 6); any other number is refused and the
    // board keeps what it had.
    void SetBoardVariant(int n) override;
    int RecordsPerReport() const override { return m_nPointsPerReport.load(); }

private:
    std::atomic<int> m_nPointsPerReport;
};

#endif
