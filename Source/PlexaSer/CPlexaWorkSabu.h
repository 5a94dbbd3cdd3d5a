// The Sabu pen board (work type 16): 8-byte raw reports give the pen as two
// measurements (A and D) that a 45-degree turn makes board coordinates, with
// a quality byte that rejects unsteady samples. The pointer's smoothing
// follows the pen's distance from the middle line. The pen's front and back
// buttons carry codes picked like the Melkat pen's.
#ifndef SLATEWICK_CPLEXAWORKSABU_H
#define SLATEWICK_CPLEXAWORKSABU_H

#include "CPlexaWorkBase.h"
#include "PenButtonKeys.h"

#include <atomic>

class CPlexaWorkSabu : public CPlexaWorkBase {
public:
    CPlexaWorkSabu();
    ~CPlexaWorkSabu() override;

    bool Init(CDeviceBase* dev) override;
    bool CheckPacket() override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    int ReadPacket(unsigned char* buf, int len) override;
    bool LoadPenKeySettings() override;
    void OnTouchDown() override;
    void OnTouchUp() override;
    void OnPacketKind4() override;
    void OnPacketKind5() override;
    bool Control(int command, int arg) override;

    bool Is_SpeedFirst() const { return m_bSpeedFirst; }
    const CPenButtonKeys& PenKeys() const { return m_penKeys; }

    // The D of the last report, kept for the whole process; tests reset it.
    static int PreviousD();
    static void SetPreviousD(int d);

    double m_dRaw[2]; // A and D of the last report

protected:
    CPenButtonKeys m_penKeys;
    std::atomic<bool> m_bSpeedFirst;
};

#endif
