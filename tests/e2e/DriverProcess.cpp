/*
 * Runs the program as a forked child whose standard output and error go to a log file, and answers
 * output queries by rereading that file on each call. Stop and the destructor reap the child and
 * reset the pid, so a later Stop returns -1. WaitForOutput and WaitUntil poll every 20 ms and
 * check once more after the deadline.
 */
#include "DriverProcess.h"

#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

DriverProcess::~DriverProcess()
{
    if (m_pid > 0)
        Stop(2000);
}

bool DriverProcess::Start(const std::string& program, const std::string& home,
                          const std::string& logPath)
{
    m_log = logPath;
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Runs in the child only: each start truncates the log, and if it cannot be opened the
        // program still runs with the inherited output.
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        setenv("SLATEWICK_HOME", home.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves the parent's atexit handlers and copied
        // stdio buffers alone.
        _exit(127);
    }
    m_pid = pid;
    return true;
}

std::string DriverProcess::Output() const
{
    return testsupport::ReadFile(m_log);
}

int DriverProcess::CountInOutput(const std::string& text) const
{
    std::string out = Output();
    int n = 0;
    // The search resumes after the whole match, so overlapping hits are not counted: "aa" in "aaa"
    // counts once.
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size()))
        ++n;
    return n;
}

bool DriverProcess::WaitForOutput(const std::string& text, int ms, int count) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (CountInOutput(text) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    // This last check after the deadline catches text that arrived during the final sleep.
    return CountInOutput(text) >= count;
}

bool DriverProcess::Running() const
{
    return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

int DriverProcess::Stop(int ms)
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    // This is the raw waitpid status, so 0 means the program exited normally with code 0.
    return status;
}

bool WaitUntil(int ms, const std::function<bool()>& done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return done();
}
