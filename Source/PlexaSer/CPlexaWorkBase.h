// The work thread of one bound board: the base every board class derives
// from. The worker owns the board's device from Init on, reads the board's
// packets in a loop, dispatches them by kind to the board class's handlers and
// drives the conversion, the pointer injector, the calibration capture and the
// soft side keys it owns.
//
// Lifetime: the worker is a joinable thread. The application creates it with
// the factory, calls Init(dev), Create() and Run(); to stop it the
// application calls Delete() (TestDestroy turns true, Entry returns and the
// call waits for that) and then deletes the object, whose destructor runs
// Release (closing and deleting the device). Nothing deletes a worker behind
// the application's back.
#ifndef SLATEWICK_CPLEXAWORKBASE_H
#define SLATEWICK_CPLEXAWORKBASE_H

#include "CConversionBase.h"
#include "CDeviceBase.h"
#include "CMouseCtrlBase.h"
#include "COrientProcess.h"
#include "CSidekeyProcess.h"
#include "DeviceInfo.h"
#include "FullTouch.h"
#include "SplitPlan.h"
#include "WorkControl.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

// Run state of a worker (m_state).
enum WorkState : unsigned {
    WORK_NORMAL = 0,         // packets drive the pointer
    WORK_ORIENT_SCREEN = 1,  // a screen calibration capture is running
    WORK_ORIENT_SIDEKEY = 2, // a side-key calibration capture is running
    WORK_STOP = 3,           // the read loop ends at its next turn
};

// Result of GetPacketKind as the read loop dispatches it; any other value is
// a hardware key packet.
enum PacketKind {
    PACKET_TOUCH_DOWN = 0,  // first pointer pressed or moved
    PACKET_TOUCH_DOWN2 = 1, // second pointer pressed or moved
    PACKET_TOUCH_UP = 2,    // first pointer released
    PACKET_TOUCH_UP2 = 3,   // second pointer released
    PACKET_KIND4 = 4,
    PACKET_KIND5 = 5,
    PACKET_KIND6 = 6,
    PACKET_KIND7 = 7,
    PACKET_KIND8 = 8,
    PACKET_KIND9 = 9,
    PACKET_KEY = 10, // the first of the hardware key kinds
};

// What OnAppEvent(which) is run for, by the application's one-shot timers.
enum AppTimerEvent {
    APP_TIMER_TOUCHUP = 0,  // the 100 ms touch-up timer: OnTouchUp
    APP_TIMER_SIDEKEY = 1,  // the 500 ms side-key timer: the key finishes
};

// Screen coordinates of the current point, in pixels. The main thread reads
// it (the side keys' follow-up, the touch-up timer) while the worker writes
// it, so both members are atomics. A reader may see x of one report and y of
// the next; both are positions of the same stroke.
struct WorkScreenPoint {
    std::atomic<int> x{0};
    std::atomic<int> y{0};

    WorkScreenPoint() = default;
    WorkScreenPoint(const WorkScreenPoint&) = delete;
    // Takes any point with members x and y (the conversion's ScreenPoint).
    template <class P> WorkScreenPoint& operator=(const P& p)
    {
        x = static_cast<int>(p.x);
        y = static_cast<int>(p.y);
        return *this;
    }
    WorkScreenPoint& operator=(const WorkScreenPoint& p)
    {
        x = p.x.load();
        y = p.y.load();
        return *this;
    }
    void Set(int nx, int ny)
    {
        x = nx;
        y = ny;
    }
};

class CPlexaWorkBase : public wxThread {
public:
    CPlexaWorkBase();

    // Virtual operations in their fixed slot order; wxThread's own OnExit
    // and TestDestroy come first and are kept as they are.
    ~CPlexaWorkBase() override;
    ExitCode Entry() override;
    virtual void SetBoardVariant(int variant);
    virtual bool Init(CDeviceBase* dev);
    virtual bool CheckPacket();
    virtual int GetPacketKind() = 0;
    virtual bool ParsePacket() = 0;
    virtual int ReadPacket(unsigned char* buf, int len);
    virtual int WritePacket(const unsigned char* buf, int len);
    virtual int SendStartCommand();
    virtual bool LoadDriverSettings();
    virtual bool LoadPenKeySettings();
    virtual void OnOrient();
    virtual void OnCommonTouch();
    virtual void OnDualFull();
    virtual void OnDualSplit();
    virtual void OnTouchDown();
    virtual void OnTouchDown2();
    virtual void OnTouchUp();
    virtual void OnTouchUp2();
    virtual void OnPacketKind4();
    virtual void OnPacketKind5();
    virtual void OnPacketKind6();
    virtual void OnPacketKind7();
    virtual void OnPacketKind9();
    virtual void OnPacketKind8();
    virtual bool CheckSideKey(int x, int y, int type);
    virtual bool Control(int command, int arg);

    // The factory: the board class of a work type, created but not started;
    // null for a work type without a class.
    static CPlexaWorkBase* CreateWorkThread(int type);

    // Test hook of the factory: when set, CreateWorkThread asks it first and
    // uses its object when it gives one (null falls back to the table).
    // Only tests set it; pass null to remove it.
    using FactoryHookForTests = CPlexaWorkBase* (*)(int type);
    static void SetFactoryHookForTests(FactoryHookForTests hook);

    // One full packet of the generic loop, already in m_pData: checked,
    // parsed and handed to the handler of its kind.
    void HandlePacket();

    void ReloadConversion();
    void Release();
    bool IsSameDevice(const DeviceInfo* info);
    void ProcessKeyCode();
    void OnAppEvent(int which);
    void SaveDevicePath();

    // The work type number of the bound device, -1 without a device.
    int DeviceWorkType() const;

    // Fields, in their declaration order. The worker owns every object
    // behind a unique_ptr; board code reaches them with -> and passes
    // m_pData.get() where a raw buffer is needed.
    std::unique_ptr<CMouseCtrlBase> m_pMouseCtrl;
    std::unique_ptr<CDeviceBase> m_pDev;
    std::unique_ptr<CConversionBase> m_pConversion;
    std::unique_ptr<COrientProcess> m_pOrient;
    std::unique_ptr<CSidekeyProcess> m_pSidekey;
    std::map<unsigned char, wxString> m_mapKeyCode;
    BoardPoint m_ptBoard;
    WorkScreenPoint m_ptScreen;
    std::unique_ptr<unsigned char[]> m_pData;
    int m_nDataLen;
    std::atomic<int> m_bKeyDown1;
    std::atomic<int> m_bKeyDown2;
    std::atomic<unsigned> m_state;
    wxString m_strWorkType;
    std::atomic<bool> m_bDual;
    std::atomic<bool> m_bDualSplit;
    // The companion's split line of the split dual-user mode, -1 when it
    // gave none.
    std::atomic<int> m_nMid;

    int GetMid() const { return m_nMid.load(); }

protected:
    // The dual-user switches of the boards that have both dual-user modes:
    // CONTROL_DUAL, CONTROL_DUAL_SPLIT, CONTROL_DUAL_OFF and CONTROL_SPLIT_X.
    // A board calls it from its Control for the commands it takes this way;
    // false for any other command.
    bool ControlDualUser(int command, int arg);

    // The reports of the boards read and written as they stand on the wire
    // (the device's ReadRaw and WriteRaw); -1 without a device.
    int ReadRawPacket(unsigned char* buf, int len);
    int WriteRawPacket(const unsigned char* buf, int len);

    // The touch of a report in normal work, by the dual-user mode: full
    // mode, split mode or the single user.
    void OnTouchByMode();

    // One step of a split-mode plan: a pointer released, or pressed at
    // `from` (the system pointer through m_ptBoard, the pointer forwarded to
    // the companion through `board2`).
    void RunSplitStep(SplitStepKind kind, const BoardPoint& from, BoardPoint& board2);

    // What a full-mode frame says besides the pointer and the users.
    struct FullFrameStyle {
        bool sendSsup;     // "ssup" to the companion when the pointer lifts
        bool printRelease; // "OnReleaseT();----..." then
        bool printUsers;   // "*******ID: " lines for every user record
    };
    // Full mode: the actions of the tracked frame in `full`, the system
    // pointer's and the users', in order; the frame's points are cleared.
    void ActOnFullFrame(CFullTouch& full, const FullFrameStyle& style);

    // The first pointer lifts: the calibration's point is dropped, the first
    // pen's key latch freed and the button released at m_ptScreen.
    void LiftFirstPointer();

    // VALUE1_T, VALUE2_T and GESTURE_T of the DriverSet item of the board's
    // section; false (the values left as they are) when config.xml cannot be
    // read.
    bool ReadDriverSet(int& value1, int& value2, int& gesture) const;

    // Soft key `key` pressed for pen `pen` (1 or 2) unless that pen's key
    // is already down.
    void PressKeyOnce(int key, int pen);

    // The CONTROL_SIZE_REPORT switch of the boards that take 1 (on) and 0
    // (off) and refuse any other value.
    static bool SetSwitch(std::atomic<bool>& flag, int arg);

    // A pen board's calibration sample at m_ptBoard. When it completes the
    // run, the pointer is shown at m_ptScreen after a pause (converted again
    // first with `convertAfterPause`), the reports of the pen still down
    // (`penDown`) are read away, and the new settings are taken.
    using PenDownTest = bool (*)(const unsigned char* report);
    void PenOrientSample(PenDownTest penDown, bool convertAfterPause);
    // A pen board's touch outside normal work: a calibration sample
    // (PenOrientSample) while a run is on. True when the touch is done with
    // there, false in normal work.
    bool PenTouchOutsideWork(PenDownTest penDown, bool convertAfterPause);

    // The calibration run `state` (screen or side keys) is saved: its new
    // settings are taken and normal work resumes.
    void TakeOrientResult(unsigned state);
    // The same after a pause, the pointer shown at the last mark (m_ptBoard)
    // and a longer pause; nothing when the worker is asked to stop meanwhile.
    // No lock is held while the worker pauses.
    void ShowLastMarkThenTake(unsigned state);

    // A pen button pressed while the companion runs: it is told "bard" and
    // given a short while to say the pen is in its board frame, where it
    // handles the button itself. True when the driver should click.
    bool AskCompanionForButton();
    enum { BARD_WAIT_MS = 20 };

    // One turn of the generic loop's failure handling and dispatch; the
    // board classes that replace Entry may reuse them. `printLimit`: print
    // "TIME_LIMIT" when the board is reported gone.
    void OnReadFailed(int& failures, int limit, bool& connected, bool printLimit = true);
    void OnFullPacket(bool& connected);
    void DispatchPacket(int kind);
    // The reconnect limit N from the device's read time-out.
    int ReconnectLimit() const;

    // Prints `len` bytes of `data` as "%02X " each, then `lineEnds` line
    // ends, in one write and without allocating.
    static void PrintReport(const unsigned char* data, int len, int lineEnds);

    // Sleeps `ms` milliseconds in short steps; false as soon as the worker
    // is asked to stop meanwhile (only its own thread can tell).
    bool PauseUnlessStopped(int ms);

    // Held by the worker while it handles a report's touch state and by the
    // main thread's touch-up timer (OnAppEvent) around OnTouchUp. Handlers
    // call each other, so it is taken again on the same thread. Never held
    // across a sleep.
    std::unique_lock<std::recursive_mutex> TouchLock()
    {
        return std::unique_lock<std::recursive_mutex>(m_touchMutex);
    }

private:
    std::recursive_mutex m_touchMutex;
};

#endif
