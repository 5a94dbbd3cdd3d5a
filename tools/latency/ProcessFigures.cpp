/*
 * Reads /proc files of a running process: each thread's CPU time, context switches, name and wait
 * channel, plus the process's tick-based CPU time and memory. SampleProcess builds one sample;
 * ThreadFigures compares a before and an after sample thread by thread; MappedMatching and
 * LargestMappings read the maps and smaps files directly. A file that cannot be read gives zero or
 * an empty string rather than an error.
 */
#include "ProcessFigures.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

std::string Proc(pid_t pid, const std::string& rest)
{
    return "/proc/" + std::to_string(pid) + "/" + rest;
}

// The first number of schedstat is the time spent on a CPU in ns; a missing file leaves 0.
long long FirstNumber(const std::string& path)
{
    std::ifstream in(path);
    long long v = 0;
    in >> v;
    return v;
}

// The value of "Key:   123 kB" lines of a status-like file.
long long Field(const std::string& path, const char* key)
{
    std::ifstream in(path);
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1);
    return 0;
}

long long StatTicks(pid_t pid)
{
    std::ifstream in(Proc(pid, "stat"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) in parentheses.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping ") " makes the first field read the state, field 3; utime and stime are fields 14
    // and 15.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

} // namespace

ProcessSample SampleProcess(pid_t pid)
{
    ProcessSample s;
    DIR* tasks = opendir(Proc(pid, "task").c_str());
    if (!tasks)
        return s;
    while (dirent* e = readdir(tasks)) {
        // Skips the "." and ".." entries.
        if (e->d_name[0] == '.')
            continue;
        const std::string task = Proc(pid, std::string("task/") + e->d_name + "/");
        // Indexing creates the thread's entry under its id.
        ThreadSample& t = s.threads[std::atoi(e->d_name)];
        t.cpuNs = FirstNumber(task + "schedstat");
        t.switches = Field(task + "status", "voluntary_ctxt_switches") +
                     Field(task + "status", "nonvoluntary_ctxt_switches");
        std::ifstream(task + "comm") >> t.name;
        std::ifstream(task + "wchan") >> t.waitsIn;
        s.cpuNs += t.cpuNs;
        s.switches += t.switches;
    }
    closedir(tasks);
    // Ticks times ns per tick: with a clock tick of 100 per second, each tick counts 10,000,000
    // ns.
    s.cpuTicksNs = StatTicks(pid) * (1000000000LL / sysconf(_SC_CLK_TCK));
    s.rssKb = Field(Proc(pid, "smaps_rollup"), "Rss");
    s.privateDirtyKb = Field(Proc(pid, "smaps_rollup"), "Private_Dirty");
    // Only a missing task directory leaves ok false; unreadable files within it still count as
    // sampled.
    s.ok = true;
    return s;
}

std::vector<std::string> ThreadFigures(const ProcessSample& before, const ProcessSample& after,
                                       double count, bool perReport)
{
    std::vector<std::pair<long long, std::string>> rows;
    for (const auto& [tid, b] : after.threads) {
        auto a = before.threads.find(tid);
        // A thread born after the first sample, or one gone by the second, has no pair and is left
        // out; a count of zero or less skips every thread rather than divide by it.
        if (a == before.threads.end() || count <= 0)
            continue;
        const long long cpu = b.cpuNs - a->second.cpuNs;
        const double wakeups = (b.switches - a->second.switches) / count;
        char text[160];
        // Per report: 4,000,000 ns over 2000 reports gives 2.0 us/report; per second: 50,000,000
        // ns over 10 s gives 5.00 ms/s.
        if (perReport)
            std::snprintf(text, sizeof text, "%d %s (sleeps in %s): %.1f us/report, %.2f "
                          "wake-ups/report", tid, b.name.c_str(), b.waitsIn.c_str(),
                          cpu / 1e3 / count, wakeups);
        else
            std::snprintf(text, sizeof text, "%d %s (sleeps in %s): %.2f ms/s, %.1f wake-ups/s",
                          tid, b.name.c_str(), b.waitsIn.c_str(), cpu / 1e6 / count, wakeups);
        rows.push_back({cpu, text});
    }
    // Sorting in reverse puts the largest CPU time first, ties ordered by their text.
    std::sort(rows.rbegin(), rows.rend());
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.second);
    return out;
}

std::vector<std::string> MappedMatching(pid_t pid, const std::vector<std::string>& patterns)
{
    std::ifstream in(Proc(pid, "maps"));
    std::set<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        // Lines with no '/', such as anonymous mappings or [heap], are skipped.
        size_t slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        for (const std::string& p : patterns)
            if (name.find(p) != std::string::npos)
                found.insert(line.substr(line.find('/')));
    }
    return std::vector<std::string>(found.begin(), found.end());
}

std::vector<std::string> LargestMappings(pid_t pid, int count)
{
    std::ifstream in(Proc(pid, "smaps"));
    std::map<std::string, long long> rss;
    std::string line, current = "[anonymous]";
    while (std::getline(in, line)) {
        // Each Rss line adds to the mapping named last, so mappings of the same name are summed.
        if (line.compare(0, 4, "Rss:") == 0) {
            rss[current] += std::atoll(line.c_str() + 4);
            continue;
        }
        // A mapping's first line: "start-end perms offset dev inode [name]".
        if (line.empty() || line.find('-') == std::string::npos || line.find(':') < line.find(' '))
            continue;
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, name;
        fields >> range >> perms >> offset >> dev >> inode;
        std::getline(fields, name);
        name.erase(0, name.find_first_not_of(' '));
        // Mappings with no name are summed together as "[anonymous]".
        current = name.empty() ? "[anonymous]" : name;
    }
    std::vector<std::pair<long long, std::string>> sorted;
    for (const auto& [name, kb] : rss)
        sorted.push_back({kb, name});
    std::sort(sorted.rbegin(), sorted.rend());
    std::vector<std::string> out;
    for (int i = 0; i < count && i < (int)sorted.size(); ++i)
        out.push_back(std::to_string(sorted[i].first) + " kB " + sorted[i].second);
    return out;
}
