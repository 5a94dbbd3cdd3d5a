/*
 * Runs the driver as a forked child with its standard output and error sent to files, and tracks
 * that child through one pid, one wait status and a reaped flag that all the exit queries share.
 * Start resets that state. WaitExit and Stop reap the child and store its status. ExitedNormally
 * and ExitCode only read the stored status, so they mean something only after a reap. Output
 * rereads the file on each call, so counting and waiting see whatever the child has written so
 * far. WaitListening and WaitUntil are polling helpers with fixed steps.
 */
#include "DriverProcess.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testkit {

DriverProcess::DriverProcess(const std::string& home, const std::string& tag)
{
    // For home "/h" and tag "a", output goes to /h/a.out and errors to /h/a.err.
    Start(home, home + "/" + tag + ".out", home + "/" + tag + ".err");
}

DriverProcess::~DriverProcess()
{
    // The destructor allows 2 s after SIGTERM, less than Stop's default of 5 s, before it uses
    // SIGKILL.
    Stop(2000);
}

std::string DriverProcess::Program()
{
    return testsupport::BinaryDir() + "/Source/PlexaSer/slatewick";
}

bool DriverProcess::Start(const std::string& home, const std::string& outPath,
                          const std::string& errPath, const std::string& program)
{
    m_out = outPath;
    // Reset before forking, so an object reused after an earlier run does not report the old
    // child's status.
    m_status = 0;
    m_reaped = false;
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // With no error path, one descriptor serves both streams, so errors interleave with output
        // in the same file.
        int err = errPath.empty() ? out : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        setenv("SLATEWICK_HOME", home.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the atexit handlers and stdio buffers the
        // child copied from the test, and ExitCode then reads 127.
        _exit(127);
    }
    m_pid = pid;
    return true;
}

std::string DriverProcess::Output() const
{
    return testsupport::ReadFile(m_out);
}

int DriverProcess::CountInOutput(const std::string& text) const
{
    std::string out = Output();
    int n = 0;
    // Each search resumes after the end of the last match, so matches never overlap: "aa" counts 2
    // in "aaaa", not 3.
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size()))
        ++n;
    return n;
}

bool DriverProcess::WaitForOutput(const std::string& text, int ms, int count) const
{
    return WaitUntil(ms, [&] { return CountInOutput(text) >= count; });
}

bool DriverProcess::Running()
{
    // WaitExit(0) makes one non-blocking check and reaps the child if it has ended, so calling
    // Running can fill in the status.
    return m_pid > 0 && !WaitExit(0);
}

bool DriverProcess::WaitExit(int ms)
{
    if (m_reaped || m_pid <= 0)
        return true;
    // waitpid is tried before the time check, so ms = 0 still polls once. "waited" counts 10 ms
    // sleeps, not measured time.
    for (int waited = 0;; waited += 10) {
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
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
    return m_reaped && WIFEXITED(m_status);
}

int DriverProcess::ExitCode() const
{
    // Before a reap m_status is still 0, which reads as exit code 0, so check ExitedNormally
    // first; a child ended by a signal gives -1.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool DriverProcess::Signal(int sig)
{
    // After a reap the pid is no longer this child's, so no signal is sent.
    return m_pid > 0 && !m_reaped && kill(m_pid, sig) == 0;
}

int DriverProcess::Stop(int ms)
{
    if (m_pid <= 0)
        return -1;
    if (!m_reaped) {
        kill(m_pid, SIGTERM);
        if (!WaitExit(ms)) {
            // The wait after SIGKILL blocks, but it returns promptly because SIGKILL cannot be
            // caught.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_reaped = true;
        }
    }
    return m_status;
}

bool WaitListening(int port, int ms)
{
    // A fresh socket is used for each attempt, one every 50 ms: ms = 200 gives 5 attempts.
    for (int waited = 0; waited <= ms; waited += 50) {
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

bool WaitUntil(int ms, const std::function<bool()>& done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The do-while checks at least once even when ms is 0. The check after the loop counts a
    // condition met during the last sleep.
    do {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return done();
}

} // namespace testkit
