// The Ludo touch frame (work type 7): 16-byte commands and reports through
// the board's framed HID read and write. Each touch report carries, per
// axis, the edges of the span the pen covers and an intensity beside each;
// they become a sub-unit board position and a size (the diagonal of the
// covered rectangle) that serves tool recognition and the automatic
// threshold measurement. Before use, and again when reports return after a
// loss, a configuration handshake (DataHeadCheck) has the board name its
// type and sends it two tuning bytes. The pointer follows the filtered
// gesture variant (MouseEventFiltered).
//
// The class keeps the base read loop. The handshake is bounded: a board that
// takes commands but never finishes the exchange is given up on after
// HANDSHAKE_MAX_TURNS reads or HANDSHAKE_LIMIT_MS, and every pause in it ends
// early when the thread that runs it (the worker, or the hot-plug thread
// during Init) is being stopped.
#ifndef SLATEWICK_CPLEXAWORKLUDO_H
#define SLATEWICK_CPLEXAWORKLUDO_H

#include "CPlexaWorkBase.h"
#include "LudoFrame.h"

#include <atomic>
#include <mutex>

class CPlexaWorkLudo : public CPlexaWorkBase {
public:
    // Bounds of the handshake and of the reads that empty the board's queue.
    enum {
        HANDSHAKE_MAX_TURNS = 200,
        HANDSHAKE_LIMIT_MS = 8000,
        DRAIN_MAX_READS = 64,
        COMMAND_TRIES = 3,
    };

    // The pauses of the handshake; tests shorten them.
    struct HandshakeTiming {
        int settleMs = 1000;  // after "NotTouch_Run" is asked for
        int openMs = 100;     // after the opening command
        int doneMs = 2000;    // before "NotTouch_Run" is asked for again
        int limitMs = HANDSHAKE_LIMIT_MS;
        int maxTurns = HANDSHAKE_MAX_TURNS;
    };

    CPlexaWorkLudo();
    ~CPlexaWorkLudo() override;

    bool Init(CDeviceBase* dev) override;
    bool CheckPacket() override;
    int GetPacketKind() override;
    bool ParsePacket() override;
    int SendStartCommand() override;
    bool LoadDriverSettings() override;
    void OnTouchDown() override;
    void OnTouchUp() override;
    bool Control(int command, int arg) override;

    // The configuration handshake; false when the opening command cannot be
    // written, when the board does not finish within the bounds, or when the
    // running thread is being stopped.
    bool DataHeadCheck();
    // A touch report of kind B1 in normal work.
    void HandlePress();

    void SetHandshakeTiming(const HandshakeTiming& timing) { m_timing = timing; }

    // Inspection for the driver's own diagnostics and tests.
    int GetDiag() const { return m_nDiag; }
    bool IsSendPress() const { return m_bSendPress.load(); }
    int GetGesture() const { return m_bGesture.load(); }
    int GetAutoMode() const;
    int GetAutoCount() const;

    // The counter of the B2 hold, shared by every Ludo worker of the process.
    static int s_nHoldCount;

protected:
    // What the companion software is told: a number by IPC advise (a size,
    // a measured mean) and a tool by its four-letter code (an eraser also
    // asks for the companion software to be started).
    virtual void AdviseValue(int value);
    virtual void SendToolCode(ludo::Tool tool);

    // Writes command `code` until 16 bytes are taken, at most COMMAND_TRIES
    // times; true when one write took it.
    bool SendCommand(unsigned char code, unsigned char p1 = 0, unsigned char p2 = 0);
    void SendGestureCommand();
    // Sleeps `ms` in short steps; false as soon as the running thread is
    // being stopped.
    bool PauseUnlessStopped(int ms);
    bool StopRequested();
    void OrientTouch();
    void FinishOrient(unsigned state);
    void PointerDown();
    void PrintBytes(const unsigned char* p);

    std::atomic<int> m_nValue1;
    std::atomic<int> m_nValue2;
    std::atomic<int> m_bGesture;
    std::atomic<bool> m_bSendPress;
    bool m_bFirstSample;
    bool m_bHoldDone;
    // The measurement (m_nAutoMode, m_nAutoCount, bounds and samples):
    // started by the main thread, fed by the worker; under m_touchMutex.
    ludo::Measurement m_auto;
    int m_nDiag;

    HandshakeTiming m_timing;
    // Guards the touch state (first sample, hold, measurement, board
    // position) between the worker and the main thread (Control 7, the
    // touch-up timer). Never held across a pause or a device read.
    mutable std::mutex m_touchMutex;
};

#endif
