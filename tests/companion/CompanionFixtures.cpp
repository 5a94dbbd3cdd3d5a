/*
 * Provides test helpers for the companion. RecordingBinding stores each Control call under a
 * mutex, and ScopedBinding installs one for its own lifetime. StandIn starts the companion
 * executable as a child process with pipes on its stdin and stdout. Command writes lines to the
 * child, and Pump collects its output into whole lines without blocking. WaitFor and Finish run an
 * event loop while pumping; Finish closes stdin and waits for the child to exit.
 * AddNonLoopbackAddress puts an extra address on the loopback device.
 */
#include "CompanionFixtures.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

using testsupport::RunEventLoop;

// Every call is recorded and reported as accepted.
bool RecordingBinding::Control(int command, int arg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.emplace_back(command, arg);
    return true;
}

std::vector<ControlCall> RecordingBinding::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy is returned, so the caller can read it while other threads keep recording.
    return m_calls;
}

void RecordingBinding::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

// Ownership goes to InstallForTest through the unique_ptr. m_pBinding keeps a non-owning pointer
// for the test to read calls from.
ScopedBinding::ScopedBinding() : m_pBinding(new RecordingBinding())
{
    CCompanionBinding::InstallForTest(std::unique_ptr<CCompanionBinding>(m_pBinding));
}

ScopedBinding::~ScopedBinding()
{
    CCompanionBinding::InstallForTest(nullptr);
}

std::string StandInPath()
{
    return testsupport::BinaryDir() + "/tools/companion/slatewick-companion";
}

// If either pipe fails, m_pid, m_in and m_out stay -1. Command, Pump and Finish then do nothing,
// and the destructor kills nothing.
StandIn::StandIn(const std::vector<std::string>& args) : m_pid(-1), m_in(-1), m_out(-1), m_nNext(0)
{
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return;
    std::string path = StandInPath();
    m_pid = ::fork();
    // In the child, the read end of toChild becomes stdin and the write end of fromChild becomes
    // stdout. The unused ends are closed.
    if (m_pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // execv needs the program path as argv[0], then the arguments, then a null terminator.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
}

StandIn::~StandIn()
{
    // A child not yet reaped by Finish is sent SIGTERM and waited for.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_in >= 0)
        ::close(m_in);
    if (m_out >= 0)
        ::close(m_out);
}

void StandIn::Command(const std::string& line)
{
    std::string text = line + "\n";
    // A newline is appended to each command. The result of write is not checked.
    if (m_in >= 0)
        (void)::write(m_in, text.data(), text.size());
}

void StandIn::Pump()
{
    char buf[4096];
    ssize_t n;
    // Reading ends on end of file (0) or on no data (-1 with O_NONBLOCK). An unfinished tail waits
    // in m_partial: "ab\ncd" gives the line "ab" and leaves "cd".
    while (m_out >= 0 && (n = ::read(m_out, buf, sizeof buf)) > 0) {
        m_partial.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = m_partial.find('\n')) != std::string::npos) {
            m_lines.push_back(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
    }
}

std::string StandIn::WaitFor(const std::string& text, int ms)
{
    std::string found;
    RunEventLoop(ms, [&]() {
        Pump();
        // m_nNext marks the first line not yet scanned. A matching line is consumed, so the next
        // WaitFor starts after it. If no line matches, found stays empty.
        for (; m_nNext < m_lines.size(); ++m_nNext) {
            if (m_lines[m_nNext].find(text) != std::string::npos) {
                found = m_lines[m_nNext++];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<std::string> StandIn::Lines()
{
    // Every line read so far is returned, including lines WaitFor has already passed.
    Pump();
    return m_lines;
}

int StandIn::Finish(int ms)
{
    // Closing stdin gives the child end of file on its input.
    if (m_in >= 0) {
        ::close(m_in);
        m_in = -1;
    }
    int status = -1;
    RunEventLoop(ms, [&]() {
        Pump();
        // WNOHANG lets the loop keep pumping output while it checks whether the child has exited.
        return m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid;
    });
    // This collects whatever the child wrote just before it exited.
    Pump();
    // If the child was not reaped, m_pid is kept so the destructor still kills it.
    if (status == -1)
        return -1;
    m_pid = -1;
    // This returns the exit code, or -1 when the child did not exit normally, for example when a
    // signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string AddNonLoopbackAddress()
{
    const char* address = "10.77.0.1";
    // If adding the address fails, the command still succeeds when the address is already on lo.
    // Any other failure returns an empty string.
    int rc = std::system("ip addr add 10.77.0.1/32 dev lo 2>/dev/null || "
                         "ip addr show dev lo | grep -q 10.77.0.1");
    return rc == 0 ? address : "";
}
