/*
 * Reads a process's thread count, descriptor count and resident memory from /proc, with -1 for any
 * value that cannot be read. SettledFootprint measures again every 50 ms until threads and
 * descriptors are within a limit or time runs out.
 */
#include "ProcessFootprint.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <thread>

namespace testkit {

namespace {

int CountEntries(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;
    // "." and ".." are left out, so the count is the task or fd entries only. A missing directory,
    // for example after the process has ended, gives -1.
    int n = 0;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++n;
    closedir(d);
    return n;
}

long ReadRssKb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    long kb = -1;
    char line[256];
    // Stops at the first VmRSS line. kb stays -1 when no line matches.
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

} // namespace

std::string Footprint::Text() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%d threads, %d fds, %ld kB resident", threads, fds, rssKb);
    return text;
}

Footprint MeasureFootprint(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    Footprint f;
    f.threads = CountEntries(proc + "/task");
    f.fds = CountEntries(proc + "/fd");
    f.rssKb = ReadRssKb(pid);
    return f;
}

Footprint SettledFootprint(pid_t pid, const Footprint& limit, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Footprint f = MeasureFootprint(pid);
    // Only threads and descriptors are compared, and limit.rssKb is ignored. A -1 reading counts
    // as within the limit, so a process that has gone ends the wait at once.
    while ((f.threads > limit.threads || f.fds > limit.fds) &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        f = MeasureFootprint(pid);
    }
    return f;
}

} // namespace testkit
