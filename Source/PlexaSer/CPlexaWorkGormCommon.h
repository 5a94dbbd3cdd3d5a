// What the Gorm and Gormet pen boards share: 8-byte packets through the
// device's framed read, the pen position of every packet in m_ptBoard, the
// driver settings (the eraser and mouse thresholds of the press value and
// the tool-recognition switch), press-value reporting to the companion and
// the commands that switch them.
#ifndef SLATEWICK_CPLEXAWORKGORMCOMMON_H
#define SLATEWICK_CPLEXAWORKGORMCOMMON_H

#include "CPlexaWorkBase.h"
#include "GormPacket.h"

#include <atomic>

class CPlexaWorkGormCommon : public CPlexaWorkBase {
public:
    bool Init(CDeviceBase* dev) override;
    bool ParsePacket() override;
    bool LoadDriverSettings() override;
    // 5 reloads the settings, 6 switches press-value reporting (arg 1 on,
    // 0 off; other args are refused); the rest goes to the base.
    bool Control(int command, int arg) override;

    int GetEraserThreshold() const { return m_iEara.load(); }
    int GetMouseThreshold() const { return m_iMouse.load(); }
    bool IsGesture() const { return m_bGesture.load() != 0; }
    bool IsSendPress() const { return m_bSendPress.load(); }

protected:
    explicit CPlexaWorkGormCommon(const char* workType);

    // A press value: with press reporting on it is advised to the companion
    // and false is returned; otherwise, with tool recognition on, `tool` is
    // the guess and true is returned; else false.
    bool GuessTool(int value, GormTool& tool);
    // Sleeps `ms`; on the worker's own thread false as soon as it is asked
    // to stop (an unplug or exit waits for no full pause).
    bool PauseUnlessStopped(int ms);
    // After a calibration run: reads and discards packets while the pen is
    // still down (byte 2 is `kind` or `kind2`); stops at a short read and
    // when the thread is asked to stop.
    void DiscardWhilePenDown(unsigned char kind, unsigned char kind2);
    // The board point of the last packet in screen pixels, into m_ptScreen.
    void ConvertBoardPoint();

    std::atomic<int> m_iEara;
    std::atomic<int> m_iMouse;
    std::atomic<int> m_bGesture;
    std::atomic<bool> m_bSendPress;
};

#endif
