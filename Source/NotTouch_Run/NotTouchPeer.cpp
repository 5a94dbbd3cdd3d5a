/*
 * Lets one process signal another through a per-user pid file. NoteShowingNotice writes this pid
 * to a temporary file and renames it over the pid file. CloseShowingNotice reads the pid, checks
 * that it is not this process and that /proc names the expected program, then sends SIGTERM.
 * ForgetNotice deletes the file only while it still names this process.
 */
#include "NotTouchPeer.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The process id in `pidFile`, 0 when there is none.
pid_t ReadPid(const std::string& pidFile)
{
    std::ifstream in(pidFile);
    long pid = 0;
    // A missing or unreadable file, or a pid of 0 or 1, counts as no notice.
    if (!(in >> pid) || pid <= 1)
        return 0;
    return static_cast<pid_t>(pid);
}

// The short name of process `pid`, empty when it is gone.
std::string ProcessName(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

std::string NotTouchPidFile()
{
    return "/tmp/slatewick-nottouch-" + std::to_string(getuid()) + ".pid";
}

bool CloseShowingNotice(const std::string& pidFile, const char* program)
{
    const pid_t pid = ReadPid(pidFile);
    // The name check keeps a stale file from signalling an unrelated process that now holds the
    // reused pid.
    if (pid == 0 || pid == getpid() || ProcessName(pid) != program)
        return false;
    return kill(pid, SIGTERM) == 0;
}

bool NoteShowingNotice(const std::string& pidFile)
{
    // The temporary name carries this pid, so two starting notices never write the same file. The
    // rename then swaps the complete file in at once.
    const std::string tmp = pidFile + "." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << getpid() << "\n";
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), pidFile.c_str()) == 0;
}

void ForgetNotice(const std::string& pidFile)
{
    // Another notice may have replaced the file since; its entry is left alone.
    if (ReadPid(pidFile) == getpid())
        std::remove(pidFile.c_str());
}
