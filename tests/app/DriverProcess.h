// The real driver program started by a test, in a home of its own.
#ifndef SLATEWICK_DRIVERPROCESS_H
#define SLATEWICK_DRIVERPROCESS_H

#include <string>
#include <sys/types.h>

namespace apptest {

class DriverProcess {
public:
    // Starts the driver with SLATEWICK_HOME=home; its standard output and
    // error go to files in `home`, named after `tag`.
    DriverProcess(const std::string& home, const std::string& tag);
    // Kills the driver if it still runs.
    ~DriverProcess();

    pid_t Pid() const { return m_pid; }
    std::string Output() const;
    bool Running();
    // Waits up to `ms` for the driver to end; true when it did. The wait
    // status is kept for the accessors below.
    bool WaitExit(int ms);
    bool ExitedNormally() const;
    int ExitCode() const;
    bool Signal(int sig);

private:
    pid_t m_pid;
    int m_status;
    bool m_reaped;
    std::string m_out;
};

// True when a TCP connection to 127.0.0.1:port succeeds within `ms`.
bool WaitListening(int port, int ms);

} // namespace apptest

#endif
