// The Pell camera boards (work types 17 and 18): a camera watches the board
// and its device delivers, per frame, a pen record with up to two contacts
// and the two pen-tray buttons. The worker tells the camera which part of
// the picture to watch (the calibrated area and a margin), drives the local
// pointer with one contact (or the midpoint of two), presses soft side keys
// measured in screen pixels, and runs the two dual-user modes: "full", where
// the touch tracker tells contacts apart, and "split", where the screen is
// divided at a vertical line and each half belongs to one user.
//
// Threads: the loop and every handler run on the work thread. Control comes
// from the main thread: it sets flags and asks for a region change that the
// loop carries out at its next turn, so the conversion and the camera are
// only ever used by the work thread. The touch-up timer's OnTouchUp on the
// main thread touches only locked or atomic state.
#ifndef SLATEWICK_CPLEXAWORKPELL_H
#define SLATEWICK_CPLEXAWORKPELL_H

#include "CPlexaWorkBase.h"
#include "CTouchTracker.h"
#include "PellRecord.h"
#include "TouchPoint.h"

#include <atomic>
#include <vector>

class CPlexaWorkPell : public CPlexaWorkBase {
public:
    // Pen-button codes the user can pick by index (element "MelkPANSET").
    static const int PEN_CODE_COUNT = 11;
    static const char* const s_penCodes[PEN_CODE_COUNT];

    CPlexaWorkPell();
    ~CPlexaWorkPell() override;

    ExitCode Entry() override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    bool LoadPenKeySettings() override;
    void OnOrient() override;
    void OnCommonTouch() override;
    void OnDualFull() override;
    void OnDualSplit() override;
    void OnTouchDown() override;
    void OnTouchDown2() override;
    void OnTouchUp() override;
    void OnTouchUp2() override;
    void OnPacketKind4() override;
    void OnPacketKind5() override;
    bool Control(int command, int arg) override;
    // A further operation of the Pell boards; does nothing.
    virtual void OnPellReserved();

    // One record already in m_pData: what one turn of the loop does after
    // the read (region request first, then decoding and dispatch by state).
    void ProcessPacket();
    // Carries out a pending region change (Control 0, 1, 2): the work
    // rectangle and the soft keys' size, or the whole picture.
    void ApplyRegionRequest();
    // True when a soft key took the record.
    bool CheckSoftKeys();

    int GetLocalId() const { return m_nLocalId; }
    int GetRemoteId() const { return m_nRemoteId; }
    const PellContact* GetContacts() const { return m_contact; }

    CTouchTracker m_tracker;
    std::vector<TouchPoint> m_vecContacts;
    BoardPoint m_ptBoard2;
    WorkScreenPoint m_ptScreen2;
    int m_nLocalId;
    int m_nRemoteId;
    PellContact m_contact[2];
    wxString m_strFrontCode;
    wxString m_strBackCode;

private:
    enum RegionRequest { REGION_NONE = 0, REGION_WORK = 1, REGION_WHOLE = 2 };
    void PassWorkRect();
    bool ToScreen(const PellContact& c, int out[2]) const;
    int ScreenXOf(const PellContact& c) const;
    void RunSplitStep(const PellStep& step);
    void PrintLine(const char* text) const;

    std::atomic<int> m_nRegionRequest;
};

#endif
