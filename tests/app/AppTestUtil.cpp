/*
 * Test helpers that work on file descriptors, processes and the environment. StdoutCapture points
 * descriptor 1 at a temporary file and hands back its text when finished. InstallCatalogs copies
 * compiled catalogs from the build tree into a home's LANG tree. SpawnNamed runs /bin/sleep under
 * a chosen program name and waits until /proc shows that name, and KillAndReap ends it.
 * WriteScript creates executable shell scripts, and ScopedEnv saves and restores one environment
 * variable.
 */
#include "AppTestUtil.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

StdoutCapture::StdoutCapture() : m_saved(-1), m_done(false)
{
    char tmpl[] = "/tmp/slatewick-stdout.XXXXXX";
    int fd = mkstemp(tmpl);
    m_path = tmpl;
    // Flushing first keeps text buffered before the capture from being written into the capture
    // file.
    std::fflush(stdout);
    // The duplicate of the real standard output is what Finish restores.
    m_saved = dup(1);
    dup2(fd, 1);
    close(fd);
}

StdoutCapture::~StdoutCapture()
{
    Finish();
}

std::string StdoutCapture::Finish()
{
    // A second call, such as the destructor after an explicit Finish, does nothing and returns an
    // empty string.
    if (m_done)
        return std::string();
    m_done = true;
    // Text still in the stdio buffer must reach the file before descriptor 1 is switched back, or
    // it would print to the real output.
    std::fflush(stdout);
    dup2(m_saved, 1);
    close(m_saved);
    std::string text = testsupport::ReadFile(m_path);
    unlink(m_path.c_str());
    return text;
}

void InstallCatalogs(const std::string& home, const std::string& languages)
{
    std::istringstream in(languages);
    std::string lang;
    // Names are split on whitespace: "en_US zh_CN" makes two copies, and an empty string copies
    // nothing.
    while (in >> lang) {
        std::string dir = home + "/LANG/" + lang;
        std::string cmd = "mkdir -p '" + dir + "' && cp '" + testsupport::BinaryDir() + "/LANG/" +
                          lang + "/Slatewick.mo' '" + dir + "/'";
        // A failed copy is only reported on stderr; the caller sees the missing catalog through
        // the language set-up.
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "cannot copy the %s catalog\n", lang.c_str());
    }
}

pid_t SpawnNamed(const std::string& argv0, int seconds)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::string s = std::to_string(seconds);
        // The name given as argv0 is what /proc/<pid>/cmdline shows once sleep runs. Exit code 127
        // marks a failed exec.
        execl("/bin/sleep", argv0.c_str(), s.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Wait until the child runs under its new name.
    const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
    // The loop polls up to 2000 times with 1 ms pauses, until cmdline begins with argv0 and its
    // terminating NUL. Before exec, the child still shows the parent's command line. A failed fork
    // gives -1 and skips the wait.
    for (int i = 0; i < 2000 && pid > 0; ++i) {
        std::string text = testsupport::ReadFile(cmdline);
        if (text.compare(0, argv0.size() + 1, argv0 + std::string(1, '\0')) == 0)
            break;
        usleep(1000);
    }
    return pid;
}

void KillAndReap(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int status;
    // Reaping removes the child from /proc, so a later name search no longer finds it.
    waitpid(pid, &status, 0);
}

void WriteScript(const std::string& path, const std::string& body)
{
    {
        std::ofstream out(path, std::ios::trunc);
        out << "#!/bin/sh\n" << body << "\n";
    }
    // The stream closes at the end of the inner block, so the script is complete on disk before it
    // is made executable.
    chmod(path.c_str(), 0755);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    // The destructor needs to know whether the variable existed, so it can unset it rather than
    // restore an empty value.
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (old)
        m_old = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

} // namespace apptest
