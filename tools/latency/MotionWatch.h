// A client of the X server that sees every pointer motion any client asks
// for (XInput2 raw motion on the root window) and notes, on CLOCK_MONOTONIC,
// when each one reached it. Runs a thread of its own between Start and Stop.
#ifndef SLATEWICK_LATENCY_MOTIONWATCH_H
#define SLATEWICK_LATENCY_MOTIONWATCH_H

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _XDisplay Display;

struct SeenMotion {
    int x;
    int y;
    long long ns; // CLOCK_MONOTONIC when the event was read
};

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
    void Drain();

    Display* m_pDisplay = nullptr;
    int m_nOpcode = 0;
    int m_nLastX = 0;
    int m_nLastY = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<SeenMotion> m_seen;
};

// CLOCK_MONOTONIC now, in nanoseconds.
long long MonotonicNs();

#endif
