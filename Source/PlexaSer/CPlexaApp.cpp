// Application lifecycle: start-up, language, logging, the main thread's
// command events and timers, child processes, orderly stop on signals.
#include "CPlexaApp.h"

#include "CConfigXML.h"
#include "CMonitorWatch.h"
#include "RandrMonitors.h"
#include "ScreenGeometry.h"
#include "SettingsFileCheck.h"
#include "ToolkitEnv.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <unistd.h>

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

namespace {

const char kInstanceName[] = "CPlexaAppZorvik";
const char kInstanceDir[] = "/tmp";
const char kCompanionStart[] = "/usr/share/Tavlo_Software/run";
const char kCompanionProcess[] = "ZQWBSW";
const char kCatalog[] = "Slatewick";
const char kFallbackCatalog[] = "en_US/Slatewick";
const char kCatalogDir[] = "LANG";

// The message catalogs' message ids are Chinese texts: an English system
// needs the English catalog, a Chinese one needs none.
const wxLanguage kMessageIdLanguage = wxLANGUAGE_CHINESE_SIMPLIFIED;

// The framework log on standard output, all levels included: the stream
// target of the framework sends debug and trace lines to standard error.
class StdoutLog : public wxLogStream {
public:
    StdoutLog() : wxLogStream(&std::cout) {}

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { DoLogText(msg); }
};

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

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
      m_nIPCSocketTimes(0)
{
}

CPlexaApp::~CPlexaApp()
{
    delete m_pLocale;
    m_pLocale = nullptr;
    OnExit();
    // The exit leaves a dual-user stream open (the worker that used it is
    // gone); the process is ending, so it is closed here rather than leaked.
    CloseDualSock();
}

bool CPlexaApp::OnInit()
{
    // The toolkit has opened the display: programs started from here on
    // get the user's environment.
    ReleaseToolkitSetting();
    if (chdir(SlatewickHome()) != 0) {
        // Carry on: every later step copes with missing files.
    }
    if (!SetLanguage(wxLANGUAGE_DEFAULT))
        SetLanguage(wxLANGUAGE_ENGLISH_US);
    // Settings hold reals with a "." whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");
    if (IsAnotherInstanceRunning()) {
        wxMessageBox(_(L"PlexaEP服务已经在运行! "), "Message", wxOK | wxCENTRE);
        return false;
    }
    InstallStopSignals();
    LogOut(0, "Vek_Driver", 0);
    CheckSettings();
    InitLog();
    if (!StartIPCServer())
        return false;
    // Board classes are made on the hot-plug thread: they take the screen
    // from what the main thread read here.
    StartScreenGeometry();
    return StartDeviceNotify();
}

int CPlexaApp::OnExit()
{
    // From here the hot-plug thread binds no board: a worker it starts now
    // would outlive the teardown of what it uses.
    m_bExiting = true;
    StopWorkThread();
    DeleteIPCServer();
    DeleteIPCSocket();
    StopDeviceNotify();
    m_pMonitorWatch.reset();
    return 0;
}

void CPlexaApp::StartScreenGeometry()
{
    const std::string monitor = ReadMonitorSetting();
    if (!monitor.empty()) {
        auto watch = std::make_unique<CMonitorWatch>(monitor);
        if (watch->Start()) {
            m_pMonitorWatch = std::move(watch);
            return;
        }
    }
    PublishScreenGeometry(ReadWholeScreenGeometry());
}

void CPlexaApp::CheckSettings()
{
    SettingsCheckResult r =
        CheckSettingsFile(CONFIG_XML_PATH, CONFIG_XML_DEFAULT_PATH, static_cast<long>(std::time(nullptr)));
    if (!r.message.empty())
        PrintLine(r.message.c_str());
}

bool CPlexaApp::IsAnotherInstanceRunning()
{
    // A lock that cannot be made (an unwritable /tmp) does not stop the driver.
    if (!m_checker.Create(kInstanceName, kInstanceDir))
        return false;
    return m_checker.IsAnotherRunning();
}

bool CPlexaApp::SetLanguage(int language)
{
    delete m_pLocale;
    m_pLocale = new wxLocale();
    {
        // A language the system has no locale for is not worth a dialog:
        // the driver has no windows and its catalogs still apply.
        wxLogNull quiet;
        m_pLocale->Init(language);
    }
    static bool s_prefixAdded = false;
    if (!s_prefixAdded) {
        wxLocale::AddCatalogLookupPathPrefix(kCatalogDir);
        s_prefixAdded = true;
    }
    if (m_pLocale->AddCatalog(kCatalog, kMessageIdLanguage)) {
        PrintLine("**ZQLog**Successfully set the Program language");
        return true;
    }
    PrintLine("**ZQLog**Failed to set the Program language");
    return m_pLocale->AddCatalog(kFallbackCatalog, kMessageIdLanguage);
}

bool CPlexaApp::InitLog()
{
    delete wxLog::SetActiveTarget(new StdoutLog());
    wxLog::SetTimestamp("%Y-%m-%d %H:%M:%S");
    wxLog::SetLogLevel(wxLOG_Trace);
    static const char* const masks[] = {"LogInfo", "PellWork", "IPC",     "Event",      "workThread",
                                        "DevNotify", "Orient", "Sidekey", "CConversion"};
    for (const char* mask : masks)
        wxLog::AddTraceMask(mask);
    return true;
}

void CPlexaApp::LogOut(int kind, const wxString& text, int value)
{
    // Texts the C library's encoding cannot hold are written as UTF-8.
    wxCharBuffer mb = text.mb_str();
    if (!mb.data() || (!*mb.data() && !text.empty()))
        mb = text.utf8_str();
    const char* s = mb.data() ? mb.data() : "";
    // One line at a time, whichever thread logs.
    flockfile(stdout);
    std::fputs("**ZQLog**", stdout);
    std::fputs(s, stdout);
    if (kind == 1)
        std::printf("----->  :%d", value);
    else if (kind == 2)
        std::printf("----->  :%s", value ? "True" : "False");
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

void CPlexaApp::PostAppEvent(int code)
{
    static const int ids[] = {ID_START_SOFTWARE, ID_ORIENT_RUN, ID_START_TOUCHUP_TIMER,
                              ID_START_SIDEKEY_TIMER, ID_NOTTOUCH_RUN};
    if (code < APP_EVENT_START_SOFTWARE || code > APP_EVENT_NOTTOUCH_RUN)
        return;
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ids[code]));
}

void CPlexaApp::StopSideKeyTimer()
{
    // The timer belongs to the main thread; a stop from the worker is queued
    // behind the start events the worker posted before it.
    if (wxThread::IsMain())
        m_timerSideKey.Stop();
    else
        CallAfter([this] { m_timerSideKey.Stop(); });
}

void CPlexaApp::StopTouchUpTimer()
{
    if (wxThread::IsMain())
        m_timerTouchUp.Stop();
    else
        CallAfter([this] { m_timerTouchUp.Stop(); });
}

void CPlexaApp::OnDisplayChanged(wxDisplayChangedEvent&) {}

long CPlexaApp::StartChildProcess(const wxString& path)
{
    if (!wxFileExists(path))
        return 0;
    wxCharBuffer file = path.fn_str();
    const char* argv[] = {file.data(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC);
}

bool CPlexaApp::IsCompanionRunning()
{
    int pid = FindProcessByName(kCompanionProcess, true);
    return pid != -1 && pid != -2;
}

void CPlexaApp::OnStartSoftware(wxCommandEvent&)
{
    if (!IsCompanionRunning())
        StartChildProcess(kCompanionStart);
}

// The run programs live in the driver's home; the file that is checked is
// the one that is started.
void CPlexaApp::OnOrientRun(wxCommandEvent&)
{
    StartChildProcess(wxString(SlatewickHome()) + "/Orient_Run");
}

void CPlexaApp::OnNotTouchRun(wxCommandEvent&)
{
    StartChildProcess(wxString(SlatewickHome()) + "/NotTouch_Run");
}

void CPlexaApp::OnStartTimer(wxCommandEvent& event)
{
    if (event.GetId() == ID_START_TOUCHUP_TIMER)
        m_timerTouchUp.StartOnce(100);
    else if (event.GetId() == ID_START_SIDEKEY_TIMER)
        m_timerSideKey.StartOnce(500);
}

void CPlexaApp::InstallStopSignals()
{
    SetSignalHandler(SIGTERM, &CPlexaApp::OnStopSignal);
    SetSignalHandler(SIGINT, &CPlexaApp::OnStopSignal);
    SetSignalHandler(SIGHUP, &CPlexaApp::OnStopSignal);
}

// The framework calls this on the main thread, after the signal handler
// proper has only noted the signal and woken the event loop.
void CPlexaApp::OnStopSignal(int)
{
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}
