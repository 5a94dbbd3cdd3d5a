// What the boards of the Ludik family (Ludik, Ludik16, Ludikel, Ludikot,
// Ludax, Ludobrin) do alike: one read loop, one report layout of two
// contacts, pen-tray keys and soft keys before touches, a single-user pointer
// whose first two reports wait for the tool decision, the dual-user full mode
// (every contact a user, frames over several reports) and split mode (the
// screen split between two pointers), calibration and the Control commands.
// Written on the Ludik16; the members' row (LudikMembers.h) says where each
// board departs from it, and a member class overrides what is its own.
#ifndef SLATEWICK_CPLEXAWORKLUDIKFAMILY_H
#define SLATEWICK_CPLEXAWORKLUDIKFAMILY_H

#include "CPlexaWorkRaw.h"
#include "FullTouch.h"
#include "HeldStart.h"
#include "LudikMembers.h"
#include "LudikReport.h"
#include "SplitKeyLatch.h"

#include <atomic>

class CPlexaWorkLudikFamily : public CPlexaWorkRaw {
public:
    // A frame is never more contacts than the tracker follows.
    enum { MAX_FRAME_CONTACTS = CTouchTracker::MAX_POINTS };

    explicit CPlexaWorkLudikFamily(LudikMemberId member);
    ~CPlexaWorkLudikFamily() override;

    ExitCode Entry() override;
    bool Init(CDeviceBase* dev) override;
    bool CheckPacket() override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    int SendStartCommand() override;
    bool LoadDriverSettings() override;
    void OnOrient() override;
    void OnCommonTouch() override;
    void OnDualFull() override;
    void OnDualSplit() override;
    void OnTouchDown() override;
    void OnTouchDown2() override;
    void OnTouchUp() override;
    void OnTouchUp2() override;
    bool Control(int command, int arg) override;

    // The report in m_pData, `len` bytes read: the work of one turn of the
    // read loop after the read.
    void ProcessReport(int len);
    // Soft keys under the report's contact: true when the report is theirs.
    bool HandleKeyZone();
    // Dual-user full mode: one report of a frame.
    void ProcessContacts();
    // The tool of a dual-user frame, once per touch.
    void ReportPressTool(int press);

    // Inspection for the driver's own diagnostics and tests.
    bool IsSendPress() const { return m_bSendPress.load(); }
    int GetKeyPen() const { return m_bKeyPen.load(); }
    int GetValue1() const { return m_nValue1.load(); }
    int GetValue2() const { return m_nValue2.load(); }
    int GetGesture() const { return m_bGesture.load(); }
    int GetPrimaryId() const { return m_full.MouseId(); }
    int GetUserSlots() const { return m_full.Slots(); }
    int GetPendingContacts() const { return m_full.Pending(); }
    int GetChunksLeft() const { return m_nChunksLeft; }
    // Contact records a dual-user frame report carries.
    virtual int RecordsPerReport() const { return m_member.records; }

protected:
    // Reads Flag/bKeyPen of the board's section.
    void LoadKeyPen();
    void PrintDriverSettings() const;
    // The screen point of a board point.
    ScreenPoint ConvertPoint(double x, double y) const;
    bool OnScreen(const ScreenPoint& pt, bool strict) const;
    // The tool decision of a single-user touch, from its third report.
    void DecideTouchTool();
    // Pointer 1 at the held start: its first two reports wait.
    void PressHeld(const ScreenPoint& pt);
    // A frame's touching contact at board (x, y).
    void AddFrameContact(const LudikContact& c);
    // The frame is complete: pointer and users act.
    void FinishFrame(bool decide, int press);
    // A soft key under `c`: whether the report is the keys'.
    bool KeyUnder(const LudikContact& c);
    void PrintLine(const char* text) const;

    const LudikMember& m_member;
    std::atomic<int> m_bKeyPen;
    std::atomic<int> m_bGesture;
    std::atomic<bool> m_bSendPress;
    bool m_bFirstSample;
    std::atomic<int> m_nValue1;
    std::atomic<int> m_nValue2;
    CHeldStart m_held;
    LudikContact m_Contact[2];
    BoardPoint m_ptBoard2;
    WorkScreenPoint m_ptScreen2;
    int m_nScreenWidth;
    int m_nScreenHeight;
    int m_nChunksLeft;
    // The tool decision of the frame being assembled, from its first report.
    bool m_bFrameMayDecide;
    int m_nFramePress;
    CFullTouch m_full;
    CSplitKeyLatch m_keyLatch;
};

#endif
