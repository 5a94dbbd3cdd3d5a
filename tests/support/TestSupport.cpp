/*
 * Drives the application's event loop for tests, finds the source and build directories from
 * environment variables, and builds throwaway home directories. RunEventLoop borrows the active
 * loop, or installs one of its own for the length of the call. TempHome makes a unique directory
 * under /tmp with a Config subdirectory and fills config.xml. Enter makes it the working
 * directory, and the destructor switches back before deleting the tree.
 */
#include "TestSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

bool RunEventLoop(int ms, const std::function<bool()>& done)
{
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoop> own;
    // With no active loop, as in a plain test body, a temporary one is installed so that Pending
    // and Dispatch have a loop to drive. It is uninstalled before returning.
    if (!active) {
        own.reset(new wxEventLoop());
        wxEventLoopBase::SetActive(own.get());
    }
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool ok = false;
    while (std::chrono::steady_clock::now() < end) {
        if (done && done()) {
            ok = true;
            break;
        }
        while (loop->Pending())
            loop->Dispatch();
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        // This waits at most 2 ms for new events, which sets how often `done` is polled.
        loop->DispatchTimeout(2);
    }
    // A condition met by the last dispatch before the deadline still counts as success.
    if (!ok && done)
        ok = done();
    if (own)
        wxEventLoopBase::SetActive(nullptr);
    return ok;
}

std::string SourceDir()
{
    const char* s = std::getenv("SLATEWICK_SOURCE_DIR");
    // When the variable is unset, this falls back to the current directory.
    return s ? s : ".";
}

std::string BinaryDir()
{
    const char* s = std::getenv("SLATEWICK_BINARY_DIR");
    return s ? s : ".";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TempHome::TempHome(const std::string& configXml)
{
    char tmpl[] = "/tmp/slatewick-home.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so tmpl then holds the created path.
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    std::string cfgDir = m_path + "/Config";
    ::mkdir(cfgDir.c_str(), 0755);
    // An empty argument copies the shipped config from the source tree.
    WriteConfig(configXml.empty() ? ReadFile(SourceDir() + "/Config/config.xml") : configXml);
}

TempHome::~TempHome()
{
    if (!m_oldCwd.empty() && chdir(m_oldCwd.c_str()) != 0) {
    }
    std::string cmd = "rm -rf '" + m_path + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
}

void TempHome::Enter()
{
    char buf[4096];
    // Only the first call records the directory, so calling Enter twice still restores the
    // original one.
    if (m_oldCwd.empty() && getcwd(buf, sizeof buf))
        m_oldCwd = buf;
    if (chdir(m_path.c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

std::string TempHome::ReadConfig() const
{
    return ReadFile(ConfigPath());
}

void TempHome::WriteConfig(const std::string& text) const
{
    std::ofstream out(ConfigPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace testsupport
