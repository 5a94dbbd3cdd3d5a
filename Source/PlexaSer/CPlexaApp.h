// The driver's application object: start-up, the main thread's events and
// timers, the binding between the one connected board and its work thread,
// and the status messages to the companion whiteboard software.
#ifndef SLATEWICK_CPLEXAAPP_H
#define SLATEWICK_CPLEXAAPP_H

#include "SlatewickHome.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CPlexaDriverIPC;
class CPlexaNotifyLinux;
class CPlexaWorkBase;
class CPlexaIPCSock;
class CPlexaDualSock;
class CMonitorWatch;
class CDeviceBase;
struct DeviceInfo;

// Event and timer ids of the application.
enum {
    ID_UDP_INPUT = 2000,
    ID_START_SOFTWARE = 6001,
    ID_ORIENT_RUN = 6002,
    ID_TIMER_TOUCHUP = 6004,
    ID_TIMER_SIDEKEY = 6005,
    ID_START_TOUCHUP_TIMER = 6007,
    ID_START_SIDEKEY_TIMER = 6008,
    ID_NOTTOUCH_RUN = 6010,
};

// Codes of PostAppEvent: actions a worker asks the main thread to run.
enum AppEventCode {
    APP_EVENT_START_SOFTWARE = 0,  // start the companion software
    APP_EVENT_ORIENT_RUN = 1,      // run "Orient_Run"
    APP_EVENT_TOUCHUP_TIMER = 2,   // start the 100 ms touch-up timer
    APP_EVENT_SIDEKEY_TIMER = 3,   // start the 500 ms side-key timer
    APP_EVENT_NOTTOUCH_RUN = 4,    // run "NotTouch_Run"
};

// Process-wide flags set by the companion's UDP commands and read by the
// work threads; atomics because several threads touch them.
extern std::atomic<bool> g_bSoftConnected;
extern std::atomic<bool> g_bInBoardFrame;
extern std::atomic<int> g_nDualParam;


// Process id of the first process whose executable name is `name`; -1 when
// none, -2 when /proc cannot be read.
int FindProcessByName(const char* name, bool caseSensitive);

class CPlexaApp : public wxApp {
public:
    CPlexaApp();
    ~CPlexaApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Board binding (hot-plug thread, under its mutex).
    bool CreateWorkThread(int workType, CDeviceBase* dev);
    bool DestroyWorkThread(const DeviceInfo* info);
    bool IsWorkRunning() const { return m_bWorkRunning.load(); }
    void ReloadConversion();
    void SetBoardVariant(int variant);
    void RemoveDevice(const DeviceInfo* info);
    void RescanVideoDevices();

    // Messages to the companion software.
    void SendConnectToSoft(bool connected);
    bool CreateIPCSock();
    void OnSend(const char* msg, int len);
    void AdviseCompanion(const wxString& text);
    void PostAppEvent(int code);
    void LogOut(int kind, const wxString& text, int value);

    // Dual-user stream to the companion.
    bool OpenDualSock(int port);
    void SendDualMouse(int kind, int x, int y);
    void SendDualPoint(int slot, int kind, int x, int y);
    void CloseDualSock();

    // The work thread bound to the board, or null. The pointer may be stopped
    // and deleted at any time by the hot-plug thread: call into the worker
    // through ControlWork (and the other forwarders here), not through it.
    CPlexaWorkBase* GetWork() const { return m_pWork.load(); }
    // Control(command, arg) of the bound worker, with the worker kept alive
    // for the call; false when no worker is bound.
    bool ControlWork(int command, int arg);
    // The work type of the bound worker's device, -1 when none is bound. It
    // is kept apart from the worker, so the status socket can read it while
    // another thread holds the worker's mutex.
    int BoundWorkType() const { return m_nBoundWorkType.load(); }
    // A copy of the bound worker's device description (its path in `path`,
    // which `info.pDevPath` points into); false when no board is bound.
    bool BoundDevice(DeviceInfo& info, std::string& path);
    CPlexaDriverIPC* GetIPCServer() const { return m_pIPCServer; }
    // True while the side-key timer runs (the side-key logic asks).
    bool IsSideKeyTimerRunning() const { return m_timerSideKey.IsRunning(); }
    void StopSideKeyTimer();
    // Stops the touch-up timer (from any thread: a stop from another thread
    // is queued behind the start events posted before it).
    void StopTouchUpTimer();

    bool InitLog();
    bool SetLanguage(int language);
    bool StartIPCServer();
    bool StartDeviceNotify();
    bool IsCompanionRunning();
    // Publishes the screen the board maps onto: the whole screen, or the
    // monitor named by the setting Global/Monitor/name, which is then
    // followed through RandR's screen changes.
    void StartScreenGeometry();

    // Starts `path` as an asynchronous child process when that file exists;
    // the child's process id, or 0 when nothing was started (main thread).
    static long StartChildProcess(const wxString& path);

private:
    void OnDisplayChanged(wxDisplayChangedEvent& event);
    void OnSocketEvent(wxSocketEvent& event);
    void OnStartSoftware(wxCommandEvent& event);
    void OnOrientRun(wxCommandEvent& event);
    void OnNotTouchRun(wxCommandEvent& event);
    void OnStartTimer(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    // Takes the single-instance lock; true when another driver holds it.
    bool IsAnotherInstanceRunning();
    // A missing or broken settings file gets the default in its place (a
    // broken one is kept aside); one console line says what was done.
    void CheckSettings();
    // SIGTERM, SIGINT and SIGHUP end the main loop (handled on the main
    // thread), so OnExit tears down in order.
    void InstallStopSignals();
    static void OnStopSignal(int signal);

    // Teardown steps of OnExit, each in the file of the part it stops.
    void StopWorkThread();
    void DeleteIPCServer();
    void DeleteIPCSocket();
    void StopDeviceNotify();

    wxTimer m_timerTouchUp;
    wxTimer m_timerSideKey;
    CPlexaDriverIPC* m_pIPCServer;
    CPlexaNotifyLinux* m_pNotify;
    std::atomic<CPlexaWorkBase*> m_pWork;
    CPlexaIPCSock* m_pIPCSocket;
    CPlexaDualSock* m_pDualSock;
    std::atomic<bool> m_bWorkRunning;
    std::atomic<int> m_nBoundWorkType{-1};
    // Set when the exit begins: no board is bound after that.
    std::atomic<bool> m_bExiting{false};
    wxLocale* m_pLocale;
    // The monitor the board is mounted on; none without the setting.
    std::unique_ptr<CMonitorWatch> m_pMonitorWatch;
    // The lock "CPlexaAppZorvik" in /tmp; taken when start-up checks it, so
    // an application object that never starts (the tests') holds no lock.
    wxSingleInstanceChecker m_checker;
    std::atomic<int> m_nIPCSocketTimes;
    // Guards m_pIPCSocket between the worker, the hot-plug thread and the
    // main thread.
    std::recursive_mutex m_sockMutex;
    // Guards m_pDualSock between the worker (senders) and the main thread.
    std::mutex m_dualMutex;
    // Held by every call into the bound worker from another thread and while
    // m_pWork changes, so a worker leaves m_pWork before it is stopped.
    std::recursive_mutex m_workMutex;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CPlexaApp);

#endif
