// The Melkat pen boards (work types 1, 25 and 26) and, derived from them, the
// Melk board (work type 0): 8-byte framed packets for pen down and moving,
// pen up, the pen's front and back buttons and the keys on the board frame.
// A Melkat board serves two pens; the second drives the same pointer unless a
// dual-user mode is on, which forwards it to the companion software.
#ifndef SLATEWICK_CPLEXAWORKMELKAT_H
#define SLATEWICK_CPLEXAWORKMELKAT_H

#include "CPlexaWorkBase.h"
#include "PenButtonKeys.h"

class CPlexaWorkMelkat : public CPlexaWorkBase {
public:
    CPlexaWorkMelkat();
    ~CPlexaWorkMelkat() override;

    bool Init(CDeviceBase* dev) override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    bool LoadPenKeySettings() override;
    void OnTouchDown() override;
    void OnTouchDown2() override;
    void OnTouchUp() override;
    void OnTouchUp2() override;
    void OnPacketKind4() override;
    void OnPacketKind5() override;
    bool CheckSideKey(int x, int y, int type) override;
    bool Control(int command, int arg) override;

    const CPenButtonKeys& PenKeys() const { return m_penKeys; }

protected:
    bool DualOn() const { return m_bDual || m_bDualSplit; }
    ScreenPoint ConvertBoard() const;
    // Tells the companion a pen button was used and waits for its answer;
    // true when the pointer may click (the companion did not take it).

    CPenButtonKeys m_penKeys;
    int m_nScreenWidth;
    int m_nScreenHeight;
};

// The Melk board: the same handlers, another packet form.
class CPlexaWorkMelk : public CPlexaWorkMelkat {
public:
    CPlexaWorkMelk();
    ~CPlexaWorkMelk() override;

    int GetPacketKind() override;
    bool ParsePacket() override;
};

#endif
