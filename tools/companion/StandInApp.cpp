/*
 * Runs a scripted companion: commands from the arguments, or from a detached thread reading
 * standard input, go into a mutex-guarded queue, and a 5 ms timer on the main thread takes them
 * out and runs them one after another. A sleep or wait sets a deadline that makes Blocked hold
 * back the rest of the queue while the event loop keeps serving the IPC connection and the
 * sockets. PrintLine records every printed line so a wait can match text. An unknown command or an
 * expired wait sets exit code 1, which OnRun and OnExit return.
 */
#include "StandInApp.h"

#include "StandInIpc.h"
#include "StandInListeners.h"

#include <wx/time.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

const char* const kHelp =
    "usage: slatewick-companion [--host ADDR] [--port N] [COMMAND ...]\n"
    "Runs the commands in order (each command one argument); without commands\n"
    "reads them from standard input, one per line.\n"
    "  connect TOPIC      open the IPC connection (Orient, SideKey, PENSET, ...)\n"
    "  advise ITEM        start an advise loop on ITEM\n"
    "  unadvise ITEM      stop the advise loop on ITEM\n"
    "  disconnect         close the IPC connection\n"
    "  udp-listen [PORT]  print the driver's datagrams (default port 10000)\n"
    "  udp TEXT           send TEXT to the driver's UDP port 9999\n"
    "  dual-listen PORT   accept the dual-user stream and print its records\n"
    "  sleep MS           pause the commands, keep serving events\n"
    "  wait TEXT [S]      pause until a line containing TEXT is printed (10 s)\n"
    "  quit               end\n";

const int kTickMs = 5;

} // namespace

void PrintLine(const wxString& line)
{
    std::string text = line.ToStdString();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    // wxTheApp is the GUI application type; this program is a console one.
    if (wxAppConsole::GetInstance())
        wxGetApp().Remember(text);
}

StandInApp::StandInApp() = default;
StandInApp::~StandInApp() = default;

void StandInApp::Remember(const std::string& line)
{
    m_lines.push_back(line);
}

bool StandInApp::ParseOptions(std::vector<std::string>& commands)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i].ToStdString();
        // The flags take the next argument; if none follows, the flag itself is queued as a
        // command.
        if ((arg == "--host" || arg == "--port") && i + 1 < argc) {
            (arg == "--host" ? m_strHost : m_strService) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            // Returning false makes OnInit fail, so help ends the program without running any
            // command.
            return false;
        } else {
            // Each argument is one whole command, so "connect Orient" must be passed quoted as a
            // single argument.
            commands.push_back(arg);
        }
    }
    return true;
}

bool StandInApp::OnInit()
{
    std::vector<std::string> commands;
    if (!ParseOptions(commands))
        return false;
    m_pIpc.reset(new StandInIpc(m_strHost, m_strService));
    m_pListeners.reset(new StandInListeners(m_strHost));
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &StandInApp::OnTick, this);
    if (!commands.empty()) {
        for (const std::string& c : commands)
            Queue(c);
        // Marking input done lets OnTick end the loop once these commands have run.
        NoMoreInput();
    } else {
        std::thread([]() {
            std::string line;
            // Queue and NoMoreInput take the mutex that OnTick also takes, which is how this
            // reader and the timer share the queue.
            while (std::getline(std::cin, line))
                wxGetApp().Queue(line);
            wxGetApp().NoMoreInput();
        }).detach();
    }
    m_timer.Start(kTickMs);
    return true;
}

int StandInApp::OnRun()
{
    // The base loop's result is replaced by the exit code the commands set.
    wxAppConsole::OnRun();
    return m_nExitCode;
}

int StandInApp::OnExit()
{
    // The timer stops before the IPC client and listeners are destroyed, so no tick runs a command
    // on them.
    m_timer.Stop();
    m_pIpc.reset();
    m_pListeners.reset();
    return m_nExitCode;
}

void StandInApp::Queue(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(line);
}

void StandInApp::NoMoreInput()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bInputDone = true;
}

bool StandInApp::Blocked()
{
    // A zero deadline means no sleep or wait is pending.
    if (m_waitUntil == 0)
        return false;
    if (!m_strWaitFor.empty()) {
        // Only lines printed since the last pause or match are searched; a match moves the start
        // past it, so one line satisfies one wait.
        for (size_t i = m_nWaitFrom; i < m_lines.size(); ++i) {
            if (m_lines[i].find(m_strWaitFor) != std::string::npos) {
                m_nWaitFrom = i + 1;
                m_waitUntil = 0;
                return false;
            }
        }
    }
    if (wxGetLocalTimeMillis() < m_waitUntil)
        return true;
    // Deadline reached: a sleep just ends, a wait with text reports a timeout.
    m_waitUntil = 0;
    if (!m_strWaitFor.empty()) {
        PrintLine("timeout " + m_strWaitFor);
        m_nExitCode = 1;
    }
    // Lines printed before this point, including a timeout line, no longer count for a later wait.
    m_nWaitFrom = m_lines.size();
    return false;
}

void StandInApp::OnTick(wxTimerEvent&)
{
    // Runs as many commands as it can in one tick, stopping at a pause or an empty queue.
    while (!Blocked()) {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty()) {
                // The loop ends only when the queue is empty and no more input will come.
                if (m_bInputDone)
                    ExitMainLoop();
                return;
            }
            line = m_queue.front();
            m_queue.pop_front();
        }
        // Run is called outside the lock because "quit" takes the same non-recursive mutex.
        Run(line);
    }
}

void StandInApp::Run(const std::string& line)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::string rest;
    std::getline(in >> std::ws, rest);
    // Blank lines and lines starting with '#' are skipped.
    if (cmd.empty() || cmd[0] == '#')
        return;
    if (cmd == "connect") {
        m_pIpc->Connect(wxString::FromUTF8(rest));
    } else if (cmd == "advise") {
        m_pIpc->StartAdvise(wxString::FromUTF8(rest));
    } else if (cmd == "unadvise") {
        m_pIpc->StopAdvise(wxString::FromUTF8(rest));
    } else if (cmd == "disconnect") {
        m_pIpc->Disconnect();
    } else if (cmd == "udp-listen") {
        m_pListeners->ListenUdp(rest.empty() ? 10000 : std::atoi(rest.c_str()));
    } else if (cmd == "udp") {
        m_pListeners->SendUdp(rest, 9999);
    } else if (cmd == "dual-listen") {
        m_pListeners->ListenDual(std::atoi(rest.c_str()));
    } else if (cmd == "sleep") {
        // Clearing the text makes Blocked treat this as a plain pause with no timeout message.
        m_strWaitFor.clear();
        m_waitUntil = wxGetLocalTimeMillis() + std::atol(rest.c_str());
    } else if (cmd == "wait") {
        // "wait TEXT [SECONDS]": a trailing number is the time limit.
        long seconds = 10;
        size_t space = rest.find_last_of(' ');
        // The last word is the limit only if it is non-empty and all digits, so "wait udp: hi 3"
        // waits 3 s for "udp: hi".
        if (space != std::string::npos && rest.find_first_not_of("0123456789", space + 1) ==
                                              std::string::npos && space + 1 < rest.size()) {
            seconds = std::atol(rest.c_str() + space + 1);
            rest.erase(space);
        }
        m_strWaitFor = rest;
        m_waitUntil = wxGetLocalTimeMillis() + seconds * 1000;
    } else if (cmd == "quit") {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Dropping queued commands and marking input done makes this tick's loop call
            // ExitMainLoop next.
            m_queue.clear();
            m_bInputDone = true;
        }
    } else if (cmd == "help") {
        std::fputs(kHelp, stdout);
        std::fflush(stdout);
    } else {
        // An unknown command sets exit code 1, but later commands still run.
        PrintLine("error: unknown command " + wxString::FromUTF8(cmd));
        m_nExitCode = 1;
    }
}
