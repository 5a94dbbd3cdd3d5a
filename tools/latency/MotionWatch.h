// A client of the X server that sees every pointer motion any client asks
// for (the test kit's XInput2 recorder on the root window) and notes, on
// CLOCK_MONOTONIC, when each one reached it. Runs a thread of its own between Start and Stop.
#ifndef SLATEWICK_LATENCY_MOTIONWATCH_H
#define SLATEWICK_LATENCY_MOTIONWATCH_H

#include "SeenMotion.h"
#include "XEventRecorder.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class MotionWatch {
public:
    MotionWatch() = default;
    ~MotionWatch();
    MotionWatch(const MotionWatch&) = delete;
    MotionWatch& operator=(const MotionWatch&) = delete;

    // Connects to the display of the environment and starts watching.
    bool Start();
    void Stop();
    // The motions seen since the last call, emptied.
    std::vector<SeenMotion> Take();

private:
    void Loop();

    XEventRecorder m_recorder;  // used by the watch thread only, once started
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<SeenMotion> m_seen;
};

// CLOCK_MONOTONIC now, in nanoseconds.
long long MonotonicNs();

#endif
