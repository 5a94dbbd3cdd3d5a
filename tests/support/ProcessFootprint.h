// What a running process holds, read from /proc: its threads, its open file
// descriptors and its resident memory. The soak and limits tests watch the
// driver with it for growth.
#ifndef SLATEWICK_TESTKIT_PROCESSFOOTPRINT_H
#define SLATEWICK_TESTKIT_PROCESSFOOTPRINT_H

#include <sys/types.h>

#include <string>

namespace testkit {

// Under the address or thread sanitizer freed memory is held back for a
// while, so a process's resident set tells nothing of leaks there (the
// address sanitizer's own leak check does); threads and descriptors still
// compare.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentSetComparable = false;
#else
constexpr bool kResidentSetComparable = true;
#endif

struct Footprint {
    int threads = -1;  // entries of /proc/PID/task
    int fds = -1;      // entries of /proc/PID/fd
    long rssKb = -1;   // VmRSS of /proc/PID/status
    bool Valid() const { return threads > 0 && fds >= 0 && rssKb > 0; }
    std::string Text() const;
};

Footprint MeasureFootprint(pid_t pid);

// Waits up to `ms` until the process holds no more threads and descriptors
// than `limit` (threads that are ending and descriptors being closed take a
// moment); returns the last measurement.
Footprint SettledFootprint(pid_t pid, const Footprint& limit, int ms);

} // namespace testkit

#endif
