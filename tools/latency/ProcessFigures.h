// What the kernel tells about a running process from outside, summed over
// its threads: CPU time, context switches (each one a wake-up or a
// preemption), and its resident memory.
#ifndef SLATEWICK_LATENCY_PROCESSFIGURES_H
#define SLATEWICK_LATENCY_PROCESSFIGURES_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// One thread of a sampled process.
struct ThreadSample {
    std::string name;     // /proc/PID/task/TID/comm
    std::string waitsIn;  // /proc/PID/task/TID/wchan: where it sleeps
    long long cpuNs = 0;
    long long switches = 0;
};

struct ProcessSample {
    long long cpuNs = 0;           // sum of /proc/PID/task/*/schedstat (time on a CPU)
    long long cpuTicksNs = 0;      // utime + stime of /proc/PID/stat, in ns (10 ms steps)
    long long switches = 0;        // voluntary + nonvoluntary, every thread
    long long rssKb = 0;           // /proc/PID/smaps_rollup
    long long privateDirtyKb = 0;
    std::map<int, ThreadSample> threads;  // by thread id
    bool ok = false;
};

ProcessSample SampleProcess(pid_t pid);

// Each thread that lived through both samples, busiest first: "TID name
// (sleeps in W): X ms/s, Y wake-ups/s" over `count` seconds, or with
// `perReport` "X us/report, Y wake-ups/report" over `count` reports.
std::vector<std::string> ThreadFigures(const ProcessSample& before, const ProcessSample& after,
                                       double count, bool perReport = false);

// Mapped files of the process whose name (after the last '/') contains one
// of `patterns`, each once.
std::vector<std::string> MappedMatching(pid_t pid, const std::vector<std::string>& patterns);

// The resident memory of the process by mapping: "name kB" lines, largest
// first, at most `count`.
std::vector<std::string> LargestMappings(pid_t pid, int count);

#endif
