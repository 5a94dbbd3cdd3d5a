// The real slatewick program started as a child process of a test, in a
// home of its own, with its console output in files the test can wait on.
#ifndef SLATEWICK_TESTKIT_DRIVERPROCESS_H
#define SLATEWICK_TESTKIT_DRIVERPROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>

namespace testkit {

class DriverProcess {
public:
    DriverProcess() = default;
    // Starts the driver at once in `home`; its standard output goes to
    // home/<tag>.out and its standard error to home/<tag>.err.
    DriverProcess(const std::string& home, const std::string& tag);
    // Stops the driver if it still runs (see Stop).
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // The slatewick program of this build.
    static std::string Program();

    // Starts `program` with SLATEWICK_HOME=home; its standard output goes to
    // `outPath`, its standard error to `errPath` (empty: to `outPath` too).
    bool Start(const std::string& home, const std::string& outPath, const std::string& errPath = "",
               const std::string& program = Program());

    pid_t Pid() const { return m_pid; }
    // Its standard output so far.
    std::string Output() const;
    int CountInOutput(const std::string& text) const;
    // Waits until the output holds `text` `count` times; false after `ms`.
    bool WaitForOutput(const std::string& text, int ms, int count = 1) const;

    bool Running();
    // Waits up to `ms` for the driver to end; true when it did. The wait
    // status is kept for the accessors below.
    bool WaitExit(int ms);
    bool ExitedNormally() const;
    int ExitCode() const;
    bool Signal(int sig);
    // SIGTERM, then waits (SIGKILL after `ms`); returns the wait status.
    int Stop(int ms = 5000);

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
    std::string m_out;
};

// True when a TCP connection to 127.0.0.1:port succeeds within `ms`.
bool WaitListening(int port, int ms);

// Polls `done` every few milliseconds for up to `ms`.
bool WaitUntil(int ms, const std::function<bool()>& done);

} // namespace testkit

#endif
