// What the kernel tells about a running process from outside, summed over
// its threads: CPU time, context switches (each one a wake-up or a
// preemption), and its resident memory.
#ifndef SLATEWICK_LATENCY_PROCESSFIGURES_H
#define SLATEWICK_LATENCY_PROCESSFIGURES_H

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessSample {
    long long cpuNs = 0;           // sum of /proc/PID/task/*/schedstat (time on a CPU)
    long long cpuTicksNs = 0;      // utime + stime of /proc/PID/stat, in ns (10 ms steps)
    long long switches = 0;        // voluntary + nonvoluntary, every thread
    long long rssKb = 0;           // /proc/PID/smaps_rollup
    long long privateDirtyKb = 0;
    bool ok = false;
};

ProcessSample SampleProcess(pid_t pid);

// Mapped files of the process whose name (after the last '/') contains one
// of `patterns`, each once.
std::vector<std::string> MappedMatching(pid_t pid, const std::vector<std::string>& patterns);

// The resident memory of the process by mapping: "name kB" lines, largest
// first, at most `count`.
std::vector<std::string> LargestMappings(pid_t pid, int count);

#endif
