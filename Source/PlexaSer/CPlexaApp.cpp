// Application lifecycle: start-up, language, logging, the main thread's
// command events and timers, child processes and the process finder.
#include "CPlexaApp.h"

#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

std::atomic<bool> g_bSoftConnected{false};
std::atomic<bool> g_bInBoardFrame{false};
std::atomic<int> g_nDualParam{0};

wxIMPLEMENT_APP_NO_MAIN(CPlexaApp);

wxBEGIN_EVENT_TABLE(CPlexaApp, wxApp)
    EVT_DISPLAY_CHANGED(CPlexaApp::OnDisplayChanged)
    EVT_SOCKET(ID_UDP_INPUT, CPlexaApp::OnSocketEvent)
    EVT_MENU(ID_START_SOFTWARE, CPlexaApp::OnStartSoftware)
    EVT_MENU(ID_ORIENT_RUN, CPlexaApp::OnOrientRun)
    EVT_MENU(ID_NOTTOUCH_RUN, CPlexaApp::OnNotTouchRun)
    EVT_MENU(ID_START_TOUCHUP_TIMER, CPlexaApp::OnStartTimer)
    EVT_MENU(ID_START_SIDEKEY_TIMER, CPlexaApp::OnStartTimer)
    EVT_TIMER(ID_TIMER_TOUCHUP, CPlexaApp::OnTimer)
    EVT_TIMER(ID_TIMER_SIDEKEY, CPlexaApp::OnTimer)
wxEND_EVENT_TABLE()

const char* SlatewickHome()
{
    const char* home = std::getenv("SLATEWICK_HOME");
    return (home && *home) ? home : SLATEWICK_HOME_DIR;
}

CPlexaApp::CPlexaApp()
    : m_timerTouchUp(this, ID_TIMER_TOUCHUP),
      m_timerSideKey(this, ID_TIMER_SIDEKEY),
      m_pIPCServer(nullptr),
      m_pNotify(nullptr),
      m_pWork(nullptr),
      m_pIPCSocket(nullptr),
      m_pDualSock(nullptr),
      m_bWorkRunning(false),
      m_pLocale(nullptr),
      m_checker("CPlexaAppZorvik", "/tmp"),
      m_nIPCSocketTimes(0)
{
}

CPlexaApp::~CPlexaApp()
{
    delete m_pLocale;
    m_pLocale = nullptr;
    OnExit();
}

bool CPlexaApp::OnInit()
{
    return false;
}

int CPlexaApp::OnExit()
{
    StopWorkThread();
    DeleteIPCServer();
    DeleteIPCSocket();
    StopDeviceNotify();
    return 0;
}

void CPlexaApp::LogOut(int kind, const wxString& text, int value)
{
    std::printf("**ZQLog**%s", (const char*)text.mb_str());
    if (kind == 1)
        std::printf("----->  :%d", value);
    else if (kind == 2)
        std::printf("----->  :%s", value ? "True" : "False");
    std::printf("\n");
    std::fflush(stdout);
}

void CPlexaApp::PostAppEvent(int code)
{
    static const int ids[] = {ID_START_SOFTWARE, ID_ORIENT_RUN, ID_START_TOUCHUP_TIMER,
                              ID_START_SIDEKEY_TIMER, ID_NOTTOUCH_RUN};
    if (code < 0 || code > 4)
        return;
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ids[code]));
}

void CPlexaApp::StopSideKeyTimer()
{
    m_timerSideKey.Stop();
}

void CPlexaApp::OnDisplayChanged(wxDisplayChangedEvent&) {}
void CPlexaApp::OnStartSoftware(wxCommandEvent&) {}
void CPlexaApp::OnOrientRun(wxCommandEvent&) {}
void CPlexaApp::OnNotTouchRun(wxCommandEvent&) {}

void CPlexaApp::OnStartTimer(wxCommandEvent& event)
{
    if (event.GetId() == ID_START_TOUCHUP_TIMER)
        m_timerTouchUp.StartOnce(100);
    else if (event.GetId() == ID_START_SIDEKEY_TIMER)
        m_timerSideKey.StartOnce(500);
}

