// The real driver started on a settings file that is not XML: the default
// takes its place, the broken file is kept aside, the console says so, and
// the driver starts with the default's settings.
#include "SettingsTestUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace settingstest;

namespace {

// Reports whether the driver is up by connecting over TCP to the loopback address on the port. A
// fresh socket is used and closed for each probe, so repeated polls leave nothing open.
bool Listening(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // connect returns 0 only when something is listening on that loopback port. A refused or
    // failed attempt gives false, and polling simply continues.
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

} // namespace

TEST(DriverStart, ReplacesABrokenSettingsFileAndStarts)
{
    ScratchDir home;
    const std::string cfgDir = home / "Config";
    ASSERT_EQ(0, mkdir(cfgDir.c_str(), 0755));
    // The default is the shipped settings file with its port element changed to 4873. The broken
    // file names 4871, so a listener on 4873 can only mean the default took the broken file's
    // place.
    std::string def = testsupport::ReadFile(testsupport::SourceDir() + "/Config/config.xml");
    const std::string port = "<port num=\"4869\"/>";
    // Guards the replace that follows: if the shipped file lacks this exact element, find gives
    // npos and replace would throw instead of failing the test cleanly.
    ASSERT_NE(std::string::npos, def.find(port));
    def.replace(def.find(port), port.size(), "<port num=\"4873\"/>");
    WriteText(cfgDir + "/config.xml.default", def);
    // A calibration cut off in the middle of a save.
    const std::string broken =
        "<?xml version=\"1.0\"?>\n<PlexaConfig>\n  <Global>\n    <port num=\"4871\"/>\n"
        "  </Global>\n  <PlexaWorkZorvik>\n    <coordinate dotNum=\"4\" dot0=\"(1210.5";
    // The text stops inside an attribute value, so it is not well-formed XML.
    WriteText(cfgDir + "/config.xml", broken);

    const std::string log = home / "driver.out";
    // The child points the home variable at the scratch folder so the driver finds Config there.
    // It sends stdout and stderr into one log, and exits with 127 when the redirect or the exec
    // fails. The parent then sees that as an early exit.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SLATEWICK_HOME", home.Path().c_str(), 1);
        if (!freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(127);
        execl(SLATEWICK_BINARY, SLATEWICK_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    bool up = false;
    // Polls every 50 ms, at most 300 times, and stops at the first successful connect.
    for (int i = 0; i < 300 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        up = Listening(4873);
    }
    const std::string out = ReadText(log);
    int status = 0;
    // With WNOHANG, waitpid returns the pid only if the driver has already ended. A driver still
    // running is the expected start, so it is then stopped with SIGTERM and reaped.
    const bool exitedEarly = waitpid(pid, &status, WNOHANG) == pid;
    if (!exitedEarly) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(exitedEarly) << out;
    EXPECT_TRUE(up) << "the driver does not listen on the default's port\n" << out;

    // Beside the new file and the default: the kept copy, and nothing else.
    std::istringstream names(ListDir(cfgDir));
    // Reads the listing as whitespace-separated names and expects them in this order. A fourth
    // name means something extra was left in the folder.
    std::string first, keptName, third, more;
    names >> first >> keptName >> third >> more;
    EXPECT_EQ("config.xml", first);
    EXPECT_EQ(0u, keptName.find("config.xml.broken-")) << keptName;
    EXPECT_EQ("config.xml.default", third);
    EXPECT_EQ("", more);
    // The kept copy must match the broken text exactly, and the live file must match the edited
    // default exactly.
    EXPECT_EQ(broken, ReadText(cfgDir + "/" + keptName));
    EXPECT_EQ(def, ReadText(cfgDir + "/config.xml"));
    EXPECT_NE(std::string::npos, out.find("**ZQLog**Config/config.xml is not XML: kept as " + cfgDir +
                                          "/" + keptName + ", the default settings take its place\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("**ZQLog**DriverIPCPortNum>> 4873")) << out;
}
