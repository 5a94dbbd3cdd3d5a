// The stand-in program: runs commands one after another (from the command
// line, or from standard input one per line) while its event loop serves the
// IPC connection and the listeners.
#ifndef SLATEWICK_STANDINAPP_H
#define SLATEWICK_STANDINAPP_H

#include <wx/app.h>
#include <wx/timer.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class StandInIpc;
class StandInListeners;

// Prints one line on standard output and flushes it; remembered for "wait".
void PrintLine(const wxString& line);

class StandInApp : public wxAppConsole {
public:
    StandInApp();
    ~StandInApp() override;
    bool OnInit() override;
    int OnExit() override;
    int OnRun() override;

    void Remember(const std::string& line);
    // Queues a command line (any thread).
    void Queue(const std::string& line);
    void NoMoreInput();

private:
    bool ParseOptions(std::vector<std::string>& commands);
    void OnTick(wxTimerEvent& event);
    bool Blocked();
    void Run(const std::string& line);

    wxString m_strHost = "127.0.0.1";
    wxString m_strService = "4869";
    std::unique_ptr<StandInIpc> m_pIpc;
    std::unique_ptr<StandInListeners> m_pListeners;
    wxTimer m_timer;

    std::mutex m_mutex; // guards the queue and the end flag (stdin thread)
    std::deque<std::string> m_queue;
    bool m_bInputDone = false;

    std::vector<std::string> m_lines; // every printed line
    size_t m_nWaitFrom = 0;           // "wait" looks at lines from here on
    std::string m_strWaitFor;
    wxLongLong m_waitUntil = 0;
    int m_nExitCode = 0;
};

wxDECLARE_APP(StandInApp);

#endif
