// Starting and stopping the driver's joinable threads (workers, hot-plug).
//
// A joinable thread that was created but never run must never be stopped
// with Delete: the toolkit wakes it, the thread sees that it was cancelled
// before it ran and frees its own object, so a Wait or delete afterwards
// would reach freed memory. StartThread therefore creates and runs in one
// step and leaves no thread behind that was created but not run; only a
// thread StartThread started goes to StopAndDelete.
#ifndef SLATEWICK_THREADLIFETIME_H
#define SLATEWICK_THREADLIFETIME_H

#include <wx/thread.h>

#include <cstdio>

namespace threadlife {

// Creates and runs `thread`. False when it could not start; the object is
// then gone: deleted when no thread was created, handed to the toolkit
// (which frees a thread cancelled before it ran) when the run was refused.
template <class Thread> bool StartThread(Thread* thread)
{
    if (!thread)
        return false;
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;
        return false;
    }
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        std::printf("a thread was created but could not run; it is left to end by itself\n");
        std::fflush(stdout);
        thread->Delete();
        return false;
    }
    return true;
}

// Stops a thread that StartThread started and deletes it. Delete asks it to
// stop and waits for a running thread; Wait also joins one that had ended by
// itself.
template <class Thread> void StopAndDelete(Thread* thread)
{
    if (!thread)
        return;
    thread->Delete();
    thread->Wait();
    delete thread;
}

} // namespace threadlife

#endif
