// The real slatewick program started as a child process of a test, with its
// console output collected in a file the test can wait on.
#ifndef SLATEWICK_E2E_DRIVERPROCESS_H
#define SLATEWICK_E2E_DRIVERPROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>

class DriverProcess {
public:
    DriverProcess() = default;
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Starts `program` with SLATEWICK_HOME=`home`; its standard output and
    // error go to `logPath`.
    bool Start(const std::string& program, const std::string& home, const std::string& logPath);
    // Waits until the output holds `text` `count` times; false after `ms`.
    bool WaitForOutput(const std::string& text, int ms, int count = 1) const;
    int CountInOutput(const std::string& text) const;
    std::string Output() const;
    bool Running() const;
    // SIGTERM, then waits (SIGKILL after `ms`); returns the exit status.
    int Stop(int ms = 5000);

private:
    pid_t m_pid = -1;
    std::string m_log;
};

// Polls `done` every few milliseconds for up to `ms`.
bool WaitUntil(int ms, const std::function<bool()>& done);

#endif
