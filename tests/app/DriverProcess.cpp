/*
 * Runs the built driver as a child process in a chosen home and watches it from outside. The
 * constructor forks and sends the child's output and error streams to files named by the tag,
 * which Output reads back. WaitExit polls without blocking and keeps the wait status. Running,
 * ExitedNormally and ExitCode are answered from that status, and Signal stops sending once the
 * child is reaped. WaitListening probes a loopback TCP port to tell when the driver is serving.
 */
#include "DriverProcess.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

DriverProcess::DriverProcess(const std::string& home, const std::string& tag)
    : m_pid(-1), m_status(0), m_reaped(false), m_out(home + "/" + tag + ".out")
{
    const std::string err = home + "/" + tag + ".err";
    m_pid = fork();
    if (m_pid == 0) {
        // These steps run only in the child. Output is redirected before exec, so everything the
        // driver prints lands in the files.
        int out = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int er = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(er, 2);
        setenv("SLATEWICK_HOME", home.c_str(), 1);
        execl(SLATEWICK_BINARY, SLATEWICK_BINARY, (char*)nullptr);
        _exit(127);
    }
}

DriverProcess::~DriverProcess()
{
    // A driver still alive at the end of a test is killed and waited for, so no zombie outlives
    // the object.
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
}

std::string DriverProcess::Output() const
{
    return testsupport::ReadFile(m_out);
}

bool DriverProcess::Running()
{
    return !WaitExit(0);
}

bool DriverProcess::WaitExit(int ms)
{
    if (m_reaped)
        return true;
    // The loop polls every 10 ms with WNOHANG. With ms 0 it checks once; with 5000 it makes at
    // most 501 checks.
    for (int waited = 0;; waited += 10) {
        pid_t r = waitpid(m_pid, &m_status, WNOHANG);
        if (r == m_pid) {
            // Once the child is reaped its status is kept, and later calls return true without
            // calling waitpid again.
            m_reaped = true;
            return true;
        }
        if (waited >= ms)
            return false;
        usleep(10000);
    }
}

bool DriverProcess::ExitedNormally() const
{
    // A driver killed by a signal is not counted as a normal exit, and ExitCode reports -1 for it.
    return m_reaped && WIFEXITED(m_status);
}

int DriverProcess::ExitCode() const
{
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool DriverProcess::Signal(int sig)
{
    // After reaping, the pid may belong to another process, so no signal is sent.
    return !m_reaped && kill(m_pid, sig) == 0;
}

bool WaitListening(int port, int ms)
{
    for (int waited = 0; waited <= ms; waited += 50) {
        // A new socket is made for every attempt, tried every 50 ms; with ms 0 there is exactly
        // one attempt.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok)
            return true;
        usleep(50000);
    }
    return false;
}

} // namespace apptest
