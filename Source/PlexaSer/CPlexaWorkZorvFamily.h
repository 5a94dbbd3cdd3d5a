// What the boards of the Zorv family (Zorvik, Zorvikan, Zorv, Zorvel) do
// alike: raw 64-byte reports and a 64-byte start command, the DriverSet
// settings (VALUE1_T, VALUE2_T, GESTURE_T), the Control commands, contact
// sizing with the first two reports held back, the soft-key latches, the
// release, the calibration step and full mode. Each board class adds its
// report decoding and the rules where its protocol differs.
#ifndef SLATEWICK_CPLEXAWORKZORVFAMILY_H
#define SLATEWICK_CPLEXAWORKZORVFAMILY_H

#include "CPlexaWorkRaw.h"
#include "FullTouch.h"
#include "HeldStart.h"
#include "SplitKeyLatch.h"
#include "ToolVerdict.h"
#include "ZorvReport.h"

#include <atomic>

class CPlexaWorkZorvFamily : public CPlexaWorkRaw {
public:
    // How often Init offers the start command before it gives up on the board.
    enum { START_COMMAND_TRIES = 10, START_COMMAND_PAUSE_MS = 50 };

    // `workType` names the config section; `users` user slots and at most
    // `fullContacts` contacts a frame in full mode.
    CPlexaWorkZorvFamily(const char* workType, int users, int fullContacts);
    ~CPlexaWorkZorvFamily() override;

    bool Init(CDeviceBase* dev) override;
    int GetPacketKind() override;
    int SendStartCommand() override;
    bool LoadDriverSettings() override;
    void OnTouchDown() override;
    void OnTouchUp() override;
    bool CheckSideKey(int x, int y, int type) override;
    bool Control(int command, int arg) override;

    // Size measurement of a new contact in full mode.
    void ClassifyContact(int size);

    // One report already in m_pData, `len` bytes read: the work of one turn
    // of the read loop after the read.
    virtual void ProcessReport(int len) = 0;
    // The board's 64-byte start command.
    virtual const unsigned char* StartCommand() const = 0;

    // Inspection for the driver's own diagnostics and tests.
    bool IsSizeReport() const { return m_bSizeReport.load(); }
    int GetMouseId() const { return m_full.MouseId(); }
    int GetUserId(int slot) const { return m_full.UserId(slot); }
    int GetUserSlots() const { return m_full.Slots(); }
    // Contacts of a frame that wait for the frame's second report.
    int GetPendingContacts() const { return m_full.Pending(); }
    const ZorvReport& GetReport() const { return m_report; }

protected:
    // The read loop: the start command, then reads of 64 bytes; reads of a
    // length AcceptLength() refuses are dropped. With `countFailures` a run
    // of failed reads repeats the start command and reports the board gone
    // and back (without "TIME_LIMIT").
    void RunLoop(bool countFailures);
    virtual bool AcceptLength(int len) const { return len == ZORV_REPORT_LEN; }
    // The reconnect limit N, computed once per process.
    int ProcessReconnectLimit();

    // The screen point of m_ptBoard.
    ScreenPoint ConvertBoard() const;
    // May a pointer report at `pt` drive the pointer? (Zorv drops the edges.)
    virtual bool AcceptScreenPoint(const ScreenPoint& pt) const;
    // The measure of a contact on the third report in common mode.
    virtual int CommonMeasure() const;
    // The measure of ClassifyContact's size in full mode.
    virtual int FullMeasure(int size) const;
    // How the verdicts are announced in common mode.
    virtual unsigned CommonVerdictStyle() const { return VERDICT_PLAIN; }
    // The settings line after loading them.
    virtual void PrintDriverSettings() const;

    // Contact 1 over a soft key in the state `state`: true when the report
    // belongs to the keys.
    bool KeyTouch(KeyTouchState state);

    // Full mode: a touching contact of the frame (m_ptBoard and m_ptScreen
    // follow it); with `boundsTest` a point off the screen is left out.
    void FullAdd(const ContactRecord& c, bool boundsTest);
    // Full mode: the frame is complete; `classify`: measure `size`.
    void FullFinish(bool classify, int size, const FullFrameStyle& style);
    // Full mode: contact 1 of the report is lifted.
    void FullContactOneLifted();

    // Calibration with contact 1: the sample at (x, y) of the report.
    enum OrientPrints { ORIENT_PRINT_ZORVIK, ORIENT_PRINT_DONE, ORIENT_PRINT_NONE };
    void OrientStep(bool touching, OrientPrints prints);

    std::atomic<int> m_bGesture;
    std::atomic<bool> m_bSizeReport;
    bool m_bClassifyPending;
    std::atomic<int> m_nValue1;
    std::atomic<int> m_nValue2;
    CHeldStart m_held;
    ZorvReport m_report;
    int m_nScreenWidth, m_nScreenHeight;
    CFullTouch m_full;
    CSplitKeyLatch m_keyLatch;
};

#endif
