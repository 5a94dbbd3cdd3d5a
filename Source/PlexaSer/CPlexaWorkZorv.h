// The Zorv frame (work type 20): 64-byte reports with id 01 and two contacts
// (status 7 touching, 0 lifted). Its own loop counts failed reads and reports
// the board gone and back. Dual-user modes run both contacts as two pointers:
// the system pointer and one forwarded to the companion software, either
// freely (full) or by the side of a split line each contact is on (split).
#ifndef SLATEWICK_CPLEXAWORKZORV_H
#define SLATEWICK_CPLEXAWORKZORV_H

#include "CPlexaWorkZorvFamily.h"
#include "SplitPlan.h"

class CPlexaWorkZorv : public CPlexaWorkZorvFamily {
public:
    enum {
        ZORV_REPORT_ID = 0x01,
        ZORV_CONTACTS = 2,
        ZORV_TOUCHING = 7,
        ZORV_LIFTED = 0,
    };

    CPlexaWorkZorv();
    ~CPlexaWorkZorv() override;

    ExitCode Entry() override;
    bool CheckPacket() override;
    bool ParsePacket() override;
    void OnOrient() override;
    void OnCommonTouch() override;
    void OnDualFull() override;
    void OnDualSplit() override;
    void OnTouchDown2() override;
    void OnTouchUp2() override;
    bool CheckSideKey(int x, int y, int type) override;
    bool Control(int command, int arg) override;

    void ProcessReport(int len) override;
    const unsigned char* StartCommand() const override { return s_startCommand; }

    int GetSideOwner(int contact) const { return contact == 0 ? m_nSideOwner1 : m_nSideOwner2; }

    // 02 01 01, zero padded to 64 bytes (Zorvik's).
    static const unsigned char s_startCommand[ZORV_REPORT_LEN];

protected:
    CPlexaWorkZorv(const char* workType, int users, int fullContacts, int reportId);

    bool AcceptScreenPoint(const ScreenPoint& pt) const override;
    int CommonMeasure() const override;
    unsigned CommonVerdictStyle() const override { return VERDICT_NEEDS_COMPANION; }
    void PrintDriverSettings() const override;

    int m_nReportId;
    BoardPoint m_ptBoard2;
    WorkScreenPoint m_ptScreen2;
    int m_nSideOwner1;
    int m_nSideOwner2;
};

#endif
