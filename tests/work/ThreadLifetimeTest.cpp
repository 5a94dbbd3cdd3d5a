// Starting and stopping the driver's joinable threads: every thread that
// starts runs its entry once and is deleted once, whether it is still
// running when stopped or has ended by itself.
#include "ThreadLifetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Atomic because Entry bumps entries on the worker thread while the test thread polls it.
struct Counts {
    std::atomic<int> entries{0};
    std::atomic<int> deleted{0};
};

class CountingThread : public wxThread {
public:
    CountingThread(Counts& counts, bool runUntilAsked)
        : wxThread(wxTHREAD_JOINABLE), m_counts(counts), m_runUntilAsked(runUntilAsked)
    {
    }
    ~CountingThread() override { ++m_counts.deleted; }

protected:
    ExitCode Entry() override
    {
        ++m_counts.entries;
        // With runUntilAsked the loop spins until TestDestroy reports a stop request, so the
        // thread is still running when StopAndDelete is called; otherwise Entry returns at once
        // and the thread ends by itself.
        while (m_runUntilAsked && !TestDestroy())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return nullptr;
    }

private:
    Counts& m_counts;
    bool m_runUntilAsked;
};

TEST(ThreadLifetime, EveryStartedThreadRunsOnceAndIsDeletedOnce)
{
    for (bool runUntilAsked : {true, false}) {
        SCOPED_TRACE(runUntilAsked ? "stopped while running" : "ended by itself");
        Counts counts;
        auto* thread = new CountingThread(counts, runUntilAsked);
        ASSERT_TRUE(threadlife::StartThread(thread));
        // Waits at most about one second (500 times 2 ms) for Entry to start, so the entry count
        // is not checked before the thread has run.
        for (int i = 0; i < 500 && counts.entries == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!runUntilAsked) {
            // In the self-ending case this waits until the thread has finished, so StopAndDelete
            // meets a thread that is no longer alive.
            for (int i = 0; i < 500 && thread->IsAlive(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        threadlife::StopAndDelete(thread);
        EXPECT_EQ(1, counts.entries.load());
        EXPECT_EQ(1, counts.deleted.load());
    }
    // A null thread of either kind must be accepted: stopping it does nothing and starting it
    // reports failure.
    threadlife::StopAndDelete(static_cast<CountingThread*>(nullptr));
    EXPECT_FALSE(threadlife::StartThread(static_cast<CountingThread*>(nullptr)));
}

} // namespace
