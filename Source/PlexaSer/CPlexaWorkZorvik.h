// The Zorvik multi-touch frame (work type 22): 64-byte HID input reports with
// up to four contacts. Common mode drives one pointer from the first contact
// (or the midpoint of the first two); full mode (dual-user on) tracks every
// contact, drives the pointer with one of them and streams up to three others
// to the companion software as users; calibration feeds contact 1 to the
// calibration capture. Touches of contact 1 on a soft side key are taken by
// the key logic first.
#ifndef SLATEWICK_CPLEXAWORKZORVIK_H
#define SLATEWICK_CPLEXAWORKZORVIK_H

#include "CPlexaWorkBase.h"
#include "CTouchTracker.h"
#include "TouchPoint.h"

#include <atomic>
#include <mutex>
#include <vector>

class CPlexaWorkZorvik : public CPlexaWorkBase {
public:
    // Report layout.
    enum {
        ZORVIK_REPORT_LEN = 64,
        ZORVIK_REPORT_ID = 0x01,
        ZORVIK_CONTACTS = 4,
        ZORVIK_CONTACT_LEN = 10,
        ZORVIK_TOUCHING = 7,
        ZORVIK_LIFTED = 0,
    };
    // How often Init offers the start command before it gives up on the board.
    enum { START_COMMAND_TRIES = 10, START_COMMAND_PAUSE_MS = 50 };

    CPlexaWorkZorvik();
    ~CPlexaWorkZorvik() override;

    ExitCode Entry() override;
    bool Init(CDeviceBase* dev) override;
    bool CheckPacket() override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    int ReadPacket(unsigned char* buf, int len) override;
    int WritePacket(const unsigned char* buf, int len) override;
    int SendStartCommand() override;
    bool LoadDriverSettings() override;
    void OnOrient() override;
    void OnCommonTouch() override;
    void OnTouchDown() override;
    void OnTouchUp() override;
    bool CheckSideKey(int x, int y, int type) override;
    bool Control(int command, int arg) override;

    // Full mode: one report through the tracker.
    void OnFullTouch();
    // Size measurement of a new contact in full mode.
    void ClassifyContact(int size);
    // True when contact 1 lies on a soft side key (the report is the keys').
    bool CheckKeyTouch();

    // One report already in m_pData: the work of one turn of the read loop
    // after the read (hex print, checks, dispatch by state).
    void ProcessReport();

    // Inspection for the driver's own diagnostics and tests.
    bool IsSizeReport() const { return m_bSizeReport.load(); }
    int GetMid() const { return m_nMid.load(); }
    int GetMouseId() const { return m_nMouseId; }
    int GetUserId(int slot) const { return m_nUserId[slot]; }

    // The start command: report 2, 01 01, zero padded to 64 bytes.
    static const unsigned char s_startCommand[ZORVIK_REPORT_LEN];

protected:
    // Field access into the report (little-endian 16-bit values).
    int Word(int offset) const;
    int ContactStatus(int contact) const;
    int ContactX(int contact) const;
    int ContactY(int contact) const;
    int ContactSize(int contact) const; // width + height
    void PrintReport() const;
    void MeasureAndReplay();
    void SendSizeVerdict(int v, bool verbose);
    void ConvertBoardPoint();
    void FullTouchPoint(const TouchPoint& pt);
    int FindUserSlot(int id, bool mayTakeFree) const;
    // Sleeps `ms`; false when the thread is asked to stop meanwhile.
    bool PauseUnlessStopped(int ms);

    std::atomic<int> m_bGesture;
    std::atomic<bool> m_bSizeReport;
    bool m_bClassifyPending;
    std::atomic<int> m_nValue1;
    std::atomic<int> m_nValue2;
    int m_nDownCount;
    int m_ptFirst[2];
    int m_ptSecond[2];
    int m_ix[2], m_iy[2];
    int m_is[2];
    int m_id[2];
    int m_nMouseId;
    int m_nUserId[3];
    int m_nScreenWidth, m_nScreenHeight;
    std::vector<TouchPoint> m_vecPoints;
    CTouchTracker m_tracker;
    std::atomic<int> m_nMid;
    bool m_bUserDown[3];

    // Guards the touch state above between the read loop and the main
    // thread's touch-up timer (OnAppEvent(0) runs OnTouchUp there); the
    // handlers call each other, so it is taken again on the same thread.
    std::recursive_mutex m_touchMutex;
};

#endif
