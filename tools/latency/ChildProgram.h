// A program under measurement, started as a child with the environment of
// this process (umockdev's preload and testbed included) plus SLATEWICK_HOME,
// its console output in a file.
#ifndef SLATEWICK_LATENCY_CHILDPROGRAM_H
#define SLATEWICK_LATENCY_CHILDPROGRAM_H

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram() { Stop(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& home,
               const std::string& outPath);
    // SIGTERM, then SIGKILL after two seconds.
    void Stop();
    pid_t Pid() const { return m_pid; }
    bool Running();
    // Whether the output file holds `text`, waiting up to `ms`.
    bool WaitForOutput(const std::string& text, int ms) const;

private:
    pid_t m_pid = -1;
    std::string m_out;
};

#endif
