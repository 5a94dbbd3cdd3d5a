// The Gormet pen board (work type 4): two pens on one board, told apart by
// the packet header, on a read loop of its own.
//
// Both pens drive the system pointer, with the injector's smoothed gestures.
// A 'b' packet is a touch whose release is left to the application's 100 ms
// touch-up timer: while 'b' packets keep coming the timer is restarted, a
// 'Q' packet takes the release back, and when the board falls silent the
// timer releases the pointer and moves it to the same point. In the split
// dual-user mode (DE sent to the board) pen 2 drives the companion
// software's pointer and the soft keys of the second strip press zone 2.
// Press values pick the tool as on Gorm; key packets of either pen reach the
// soft-key process.
//
// Threads: the timer's release runs on the main thread while the worker
// reads on; the pen position, the pending release and the pointer calls of
// both sides are serialised by m_touchMutex. No pause of the worker holds it.
#ifndef SLATEWICK_CPLEXAWORKGORMET_H
#define SLATEWICK_CPLEXAWORKGORMET_H

#include "CPlexaWorkGormCommon.h"

#include <atomic>
#include <mutex>

class CPlexaWorkGormet : public CPlexaWorkGormCommon {
public:
    CPlexaWorkGormet();
    ~CPlexaWorkGormet() override;

    ExitCode Entry() override;
    int GetPacketKind() override;
    void OnOrient() override;
    void OnCommonTouch() override;
    void OnDualSplit() override;
    void OnTouchUp() override;
    bool CheckSideKey(int x, int y, int type) override;
    bool Control(int command, int arg) override;

    void HandlePressValue();
    bool HandleKeyZone();

    // One full packet already in m_pData: the work of one turn of the read
    // loop after the read (checks, kind, dispatch by state and kind).
    void ProcessPacket();

    int GetKind() const { return m_nKind.load(); }
    bool IsTailPending();

protected:
    // The board point converted into m_ptScreen (m_touchMutex held).
    void ConvertLocked();

    std::atomic<int> m_nKind;
    bool m_bTailPending; // guarded by m_touchMutex
    std::mutex m_touchMutex;
};

#endif
