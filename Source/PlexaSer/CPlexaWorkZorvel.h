// The Zorvel frame (work type 21), Zorv's sibling: the same two-contact
// reports with id 0B and its own start command. Its loop takes soft keys
// first, counts no failures, and its dual-user modes run a small full mode:
// one pointer contact and one user. Contact sizes are measured one and a
// half times.
#ifndef SLATEWICK_CPLEXAWORKZORVEL_H
#define SLATEWICK_CPLEXAWORKZORVEL_H

#include "CPlexaWorkZorv.h"

class CPlexaWorkZorvel : public CPlexaWorkZorv {
public:
    enum {
        ZORVEL_REPORT_ID = 0x0B,
        ZORVEL_USERS = 1,
    };

    CPlexaWorkZorvel();
    ~CPlexaWorkZorvel() override;

    ExitCode Entry() override;
    void OnOrient() override;

    // Full mode: the first two contacts, one pointer and one user.
    void OnFullTouch();
    // True when contact 1 lies on a soft side key (the report is the keys').
    bool CheckKeyTouch();

    void ProcessReport(int len) override;
    const unsigned char* StartCommand() const override { return s_startCommand; }

    // 05 01 01 1F, zero padded to 64 bytes.
    static const unsigned char s_startCommand[ZORV_REPORT_LEN];

protected:
    int FullMeasure(int size) const override;
};

#endif
