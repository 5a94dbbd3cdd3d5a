// The Zorvik multi-touch frame (work type 22): 64-byte HID input reports with
// id 01 and up to four contacts (status 7 touching, 0 lifted). Common mode
// drives one pointer from the first contact (or the midpoint of the first
// two); full mode (dual-user on) tracks every contact, drives the pointer
// with one of them and streams up to three others to the companion software
// as users; calibration feeds contact 1 to the calibration capture. Touches
// of contact 1 on a soft side key are taken by the key logic first.
#ifndef SLATEWICK_CPLEXAWORKZORVIK_H
#define SLATEWICK_CPLEXAWORKZORVIK_H

#include "CPlexaWorkZorvFamily.h"

class CPlexaWorkZorvik : public CPlexaWorkZorvFamily {
public:
    // Report layout.
    enum {
        ZORVIK_REPORT_LEN = ZORV_REPORT_LEN,
        ZORVIK_REPORT_ID = 0x01,
        ZORVIK_CONTACTS = 4,
        ZORVIK_USERS = 3,
        ZORVIK_TOUCHING = 7,
        ZORVIK_LIFTED = 0,
    };

    CPlexaWorkZorvik();
    ~CPlexaWorkZorvik() override;

    ExitCode Entry() override;
    bool CheckPacket() override;
    bool ParsePacket() override;
    void OnOrient() override;
    void OnCommonTouch() override;

    // Full mode: one report through the tracker.
    void OnFullTouch();
    // True when contact 1 lies on a soft side key (the report is the keys').
    bool CheckKeyTouch();

    void ProcessReport(int len) override;
    void ProcessReport() { ProcessReport(ZORVIK_REPORT_LEN); }
    const unsigned char* StartCommand() const override { return s_startCommand; }

    // The start command: report 2, 01 01, zero padded to 64 bytes.
    static const unsigned char s_startCommand[ZORVIK_REPORT_LEN];
};

#endif
