/*
 * Runs a measured program as a forked child whose stdout and stderr go to a file, and polls that
 * file for expected text. Start records the file path and the child's pid, Stop ends the child and
 * sets the pid back to -1, and WaitForOutput rereads the file. Running and Stop act only while the
 * pid is positive, so both are harmless before Start, after a failed fork or after Stop.
 */
#include "ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

bool ChildProgram::Start(const std::vector<std::string>& argv, const std::string& home,
                         const std::string& outPath)
{
    m_out = outPath;
    // Emptied before the program starts, so no wait reads an earlier run.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    // In the parent, fork gives the child's pid, or -1 on failure; the parent closes its copy of
    // the file in both cases.
    m_pid = fork();
    if (m_pid != 0) {
        close(out);
        return m_pid > 0;
    }
    // The child: its output to the file (dup2 keeps the copies open across exec).
    dup2(out, 1);
    dup2(out, 2);
    setenv("SLATEWICK_HOME", home.c_str(), 1);
    // Exit status 126 marks a home that could not be entered, apart from 127 for a program execv
    // could not run.
    if (chdir(home.c_str()) != 0)
        _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

bool ChildProgram::Running()
{
    return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

void ChildProgram::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // 200 polls 10 ms apart give the child two seconds to exit after SIGTERM.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

bool ChildProgram::WaitForOutput(const std::string& text, int ms) const
{
    // The whole file is reread every 5 ms; with ms of 30000 that is at most 6001 reads.
    for (int waited = 0; waited <= ms; waited += 5) {
        std::ifstream in(m_out);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (all.find(text) != std::string::npos)
            return true;
        usleep(5000);
    }
    return false;
}
