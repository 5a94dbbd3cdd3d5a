// Shared pieces of the companion-channel tests: a recording board binding
// and the stand-in program run as a child process. The companion's end of
// the UDP channel is the shared testkit::UdpListener (CompanionListeners.h).
#ifndef SLATEWICK_COMPANIONFIXTURES_H
#define SLATEWICK_COMPANIONFIXTURES_H

#include "CCompanionBinding.h"

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using ControlCall = std::pair<int, int>;

// Stands for a bound (or unbound) board and records what the channels ask.
class RecordingBinding : public CCompanionBinding {
public:
    bool IsBound() override { return bound.load(); }
    int WorkType() override { return workType.load(); }
    bool Control(int command, int arg) override;
    void ReleaseBoard() override { ++releases; }
    void RescanVideo() override { ++rescans; }

    std::vector<ControlCall> Calls();
    void Clear();

    std::atomic<bool> bound{false};
    std::atomic<int> workType{-1};
    std::atomic<int> releases{0};
    std::atomic<int> rescans{0};

private:
    std::mutex m_mutex;
    std::vector<ControlCall> m_calls;
};

// Installs a RecordingBinding for the lifetime of the object.
class ScopedBinding {
public:
    ScopedBinding();
    ~ScopedBinding();
    RecordingBinding& operator*() { return *m_pBinding; }
    RecordingBinding* operator->() { return m_pBinding; }

private:
    RecordingBinding* m_pBinding;
};

// The stand-in program with its standard input and output on pipes.
class StandIn {
public:
    explicit StandIn(const std::vector<std::string>& args = {});
    ~StandIn();
    void Command(const std::string& line);
    // Runs the event loop until a line containing `text` appeared after the
    // previous match; returns that line ("" on time-out).
    std::string WaitFor(const std::string& text, int ms = 5000);
    // Every line seen so far.
    std::vector<std::string> Lines();
    // Closes its input and waits for it to end (running the event loop).
    int Finish(int ms = 5000);

private:
    void Pump();

    pid_t m_pid;
    int m_in;
    int m_out;
    std::string m_partial;
    std::vector<std::string> m_lines;
    size_t m_nNext;
};

// Path of the stand-in program in the build tree.
std::string StandInPath();

// Adds a second, non-loopback address to the namespace's loopback device
// (the tests run in a private network namespace); returns it, "" on failure.
std::string AddNonLoopbackAddress();

#endif
