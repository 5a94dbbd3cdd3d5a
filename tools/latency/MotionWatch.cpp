/*
 * Keeps a background thread that collects pointer motions from the recorder into a mutex-guarded
 * list, which Take hands over and empties. The thread exists only after the recorder starts; Stop,
 * also run by the destructor, sets the flag and joins.
 */
#include "MotionWatch.h"

#include <time.h>

long long MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

MotionWatch::~MotionWatch()
{
    Stop();
}

bool MotionWatch::Start()
{
    if (!m_recorder.Start())
        return false;
    m_seen.reserve(1 << 16);
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void MotionWatch::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<SeenMotion> MotionWatch::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SeenMotion> out;
    // Swapping hands the list over under the lock without copying it; the reserve spares the next
    // batch early reallocations.
    out.swap(m_seen);
    m_seen.reserve(1 << 16);
    return out;
}

// Each motion's time is the moment its batch was read from the server.
void MotionWatch::Loop()
{
    // The stop flag is checked once per CollectFor call, so Stop waits for at most one collect to
    // finish.
    while (!m_bStop) {
        const std::vector<XRecordedEvent> events = m_recorder.CollectFor(50);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const XRecordedEvent& e : events)
            if (e.type == XRecordedEvent::MOTION)
                m_seen.push_back({e.x, e.y, e.readNs});
    }
}
