// slatewick-virtual-board: presents virtual USB boards to a program started
// as its child (which inherits umockdev's preload and testbed), plays a
// script to them and logs what the program writes.
//
//   slatewick-virtual-board [--script FILE] [--log FILE] [-- PROGRAM ARGS...]
//
// Without a program, the environment a separately started process needs is
// printed ("UMOCKDEV_DIR=... LD_PRELOAD=...") and the boards stay until the
// script ends (end it with "wait" for as long as needed).
#include "ScriptPlayer.h"
#include "VirtualUsb.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

pid_t g_child = -1;

bool StartChild(const std::vector<std::string>& command)
{
    if (command.empty())
        return true;
    g_child = fork();
    if (g_child < 0)
        return false;
    if (g_child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror("exec");
        _exit(127);
    }
    return true;
}

void StopChild()
{
    if (g_child <= 0)
        return;
    kill(g_child, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(g_child, nullptr, WNOHANG) == g_child) {
            g_child = -1;
            return;
        }
        usleep(100000);
    }
    kill(g_child, SIGKILL);
    waitpid(g_child, nullptr, 0);
    g_child = -1;
}

// Runs the program again with umockdev's preload library when it is missing.
void EnsurePreload(char** argv)
{
    if (vusb::VirtualUsb::Available() || std::getenv("SLATEWICK_VBOARD_REEXEC"))
        return;
    setenv("SLATEWICK_VBOARD_REEXEC", "1", 1);
    vusb::VirtualUsb::ExportToChildren();
    execv("/proc/self/exe", argv);
}

} // namespace

int main(int argc, char** argv)
{
    EnsurePreload(argv);
    std::string scriptPath, logPath;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--script" && i + 1 < argc) scriptPath = argv[++i];
        else if (a == "--log" && i + 1 < argc) logPath = argv[++i];
        else if (a == "--") { command.assign(argv + i + 1, argv + argc); break; }
        else {
            std::fprintf(stderr, "usage: %s [--script FILE] [--log FILE] [-- PROGRAM ARGS...]\n",
                         argv[0]);
            return 2;
        }
    }
    std::ofstream logFile;
    if (!logPath.empty())
        logFile.open(logPath);
    std::ostream& log = logPath.empty() ? std::cout : logFile;

    vusb::VirtualUsb bus;
    vusb::VirtualUsb::ExportToChildren();
    std::printf("UMOCKDEV_DIR=%s LD_PRELOAD=%s\n", bus.RootDir().c_str(), std::getenv("LD_PRELOAD"));
    std::fflush(stdout);

    ScriptPlayer player(bus, log);
    player.SetProgramHooks([&] { return StartChild(command); }, StopChild);
    bool ok;
    if (scriptPath.empty()) {
        ok = player.Play(std::cin);
    } else {
        std::ifstream script(scriptPath);
        if (!script) {
            std::fprintf(stderr, "cannot read %s\n", scriptPath.c_str());
            return 2;
        }
        ok = player.Play(script);
    }
    StopChild();
    player.Log(ok ? "script done" : "script failed");
    return ok ? 0 : 1;
}
