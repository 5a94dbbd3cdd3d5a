// The IPC server against the stand-in program as its client: topics,
// replacement of connections, start- and stop-advise commands, refusal while
// no board is bound, disconnects, the driver's advises and the loopback-only
// listening socket.
#include "CPlexaApp.h"
#include "CPlexaDriverIPC.h"
#include "CompanionFixtures.h"
#include "MyConnection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <thread>

using testsupport::RunEventLoop;
using testsupport::TempHome;

namespace {

const char* const kPort = "4869";

// The server is started once for the whole suite, while each test gets its own recording binding,
// bound with work type 22, and ends by closing whatever connection is current, so the next test
// starts with no client.
class IpcServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The home is entered before the start because the server takes its port from the settings
        // file (see PortFromSettingsAndBusyPort).
        s_home = new TempHome();
        s_home->Enter();
        ASSERT_TRUE(wxGetApp().StartIPCServer());
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override
    {
        // Every test begins bound, so advise starts are accepted unless a test unbinds.
        binding->bound = true;
        binding->workType = 22;
    }
    void TearDown() override
    {
        // The check is needed because the server can be null: a failed start leaves none.
        if (CPlexaDriverIPC* server = wxGetApp().GetIPCServer())
            server->CloseConnection();
    }
    // A stand-in connected with `topic`.
    std::unique_ptr<StandIn> Connect(const std::string& topic)
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        std::unique_ptr<StandIn> s(new StandIn({"--port", kPort}));
        s->Command("connect " + topic);
        EXPECT_NE(s->WaitFor("ipc connected " + topic), "") << topic;
        return s;
    }
    MyConnection* Current() { return wxGetApp().GetIPCServer()->GetConnection(); }

    static TempHome* s_home;
    ScopedBinding binding;
};

TempHome* IpcServerTest::s_home = nullptr;

TEST_F(IpcServerTest, NewConnectionReplacesTheOld)
{
    auto first = Connect("Orient");
    MyConnection* old = Current();
    ASSERT_NE(old, nullptr);
    auto second = Connect("SideKey");
    // The new connection ends the old one, and the old client sees the disconnect.
    EXPECT_NE(first->WaitFor("ipc disconnected"), "");
    EXPECT_NE(Current(), nullptr);
    second->Command("advise 4");
    EXPECT_NE(second->WaitFor("advise started 4"), "");
    // Only the start on the new connection reached the board: neither connecting nor dropping the
    // first client issued a control.
    EXPECT_EQ(binding->Calls(), (std::vector<ControlCall>{{2, 4}}));
}

TEST_F(IpcServerTest, UnknownTopicEndsTheOldAndIsRefused)
{
    auto first = Connect("Orient");
    StandIn second({"--port", kPort});
    // Topics are matched case-sensitively, so "orient" is refused like "Bogus", and even a refused
    // connection ends the current one.
    for (const char* topic : {"orient", "Bogus"}) {
        second.Command(std::string("connect ") + topic);
        EXPECT_NE(second.WaitFor(std::string("ipc refused ") + topic), "") << topic;
    }
    EXPECT_NE(first->WaitFor("ipc disconnected"), "");
    EXPECT_EQ(Current(), nullptr);
}

// The controls expected at start and at stop; an empty list means that step issues none.
struct AdviseCase {
    const char* topic;
    const char* item;
    std::vector<ControlCall> start;
    std::vector<ControlCall> stop;
};

TEST_F(IpcServerTest, StartAndStopAdviseIssueTheirCommands)
{
    // Worked cases: Orient "9x" gives command 1 with 9, and stop gives 0; SideKey with a positive
    // number gives 2, but "0", "-1" or "key" gives 3 with 0. DriversSet knows only its exact
    // lowercase items, so "auto4" and "Save" issue nothing, yet they are still reported as started
    // and become the item.
    const AdviseCase cases[] = {
        {"Orient", "12", {{1, 12}}, {{0, 0}}},
        {"Orient", "9x", {{1, 9}}, {{0, 0}}},
        {"SideKey", "3", {{2, 3}}, {{0, 0}}},
        {"SideKey", "0", {{3, 0}}, {{0, 0}}},
        {"SideKey", "-1", {{3, 0}}, {{0, 0}}},
        {"SideKey", "key", {{3, 0}}, {{0, 0}}},
        {"PENSET", "any", {{4, 0}}, {}},
        {"PENTRAYSET", "any", {{13, 0}}, {}},
        {"SetSpeed", "7", {{12, 7}}, {}},
        // The number is the leading digits only: a sign is not a digit, and
        // a number past the int range stays at the largest int.
        {"SetSpeed", "-7", {{12, 0}}, {}},
        {"SetSpeed", "+7", {{12, 0}}, {}},
        {"SetSpeed", "2147483647", {{12, INT_MAX}}, {}},
        {"SetSpeed", "2147483648", {{12, INT_MAX}}, {}},
        {"SetSpeed", "4294967297", {{12, INT_MAX}}, {}},
        {"SetSpeed", "000000000000000000005", {{12, 5}}, {}},
        {"Orient", "4294967308x", {{1, INT_MAX}}, {{0, 0}}},
        {"SideKey", "18446744073709551618", {{2, INT_MAX}}, {{0, 0}}},
        {"DriversSet", "save", {{5, 0}}, {}},
        {"DriversSet", "data", {{6, 1}}, {{6, 0}}},
        {"DriversSet", "auto0", {{7, 0}}, {}},
        {"DriversSet", "auto1", {{7, 1}}, {}},
        {"DriversSet", "auto2", {{7, 2}}, {}},
        {"DriversSet", "auto3", {{7, 3}}, {}},
        {"DriversSet", "auto4", {}, {}},
        {"DriversSet", "Save", {}, {}},
    };
    for (const AdviseCase& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + " " + c.item);
        auto s = Connect(c.topic);
        // Cleared after connecting so only the start's controls are compared.
        binding->Clear();
        s->Command(std::string("advise ") + c.item);
        ASSERT_NE(s->WaitFor(std::string("advise started ") + c.item), "");
        EXPECT_EQ(binding->Calls(), c.start);
        EXPECT_EQ(Current()->GetItem(), c.item);
        binding->Clear();
        s->Command(std::string("unadvise ") + c.item);
        ASSERT_NE(s->WaitFor(std::string("advise stopped ") + c.item), "");
        EXPECT_EQ(binding->Calls(), c.stop);
        // The item survives the unadvise.
        EXPECT_EQ(Current()->GetItem(), c.item);
    }
}

TEST_F(IpcServerTest, AdvisesGoToTheItemOfTheLastAcceptedStart)
{
    auto s = Connect("Orient");
    // No item yet: nothing is advised.
    EXPECT_FALSE(wxGetApp().GetIPCServer()->AdviseText("fin"));
    s->Command("advise 12");
    ASSERT_NE(s->WaitFor("advise started 12"), "");
    EXPECT_EQ(binding->Calls(), (std::vector<ControlCall>{{1, 12}}));

    // Each line shows four bytes: at most three characters of the text and then zeros. "1234"
    // shows as 31 32 33 00, and "" shows as all zeros.
    const std::pair<const char*, const char*> advises[] = {
        {"5", "advise 12: 35 00 00 00"},
        {"1234", "advise 12: 31 32 33 00"},
        {"", "advise 12: 00 00 00 00"},
    };
    for (const auto& a : advises) {
        wxGetApp().AdviseCompanion(a.first);
        EXPECT_NE(s->WaitFor(a.second), "") << a.first;
    }

    // Unbound: the start is refused and the item stays.
    binding->bound = false;
    binding->Clear();
    s->Command("advise 4");
    ASSERT_NE(s->WaitFor("advise refused 4"), "");
    EXPECT_TRUE(binding->Calls().empty());
    EXPECT_EQ(Current()->GetItem(), "12");
    wxGetApp().AdviseCompanion("fin");
    EXPECT_NE(s->WaitFor("advise 12: 66 69 6E 00"), "");
}

TEST_F(IpcServerTest, AdviseFromTheWorkerThread)
{
    auto s = Connect("Orient");
    s->Command("advise 4");
    ASSERT_NE(s->WaitFor("advise started 4"), "");
    // In the C locale "é" has no bytes: it is advised as zeros and does not
    // stop the ones after it.
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    std::thread worker([] {
        wxGetApp().AdviseCompanion(wxString::FromUTF8("\xc3\xa9"));
        for (int i = 0; i < 4; ++i)
            wxGetApp().AdviseCompanion("fin");
    });
    EXPECT_NE(s->WaitFor("advise 4: 00 00 00 00"), "");
    int seen = 0;
    // Each WaitFor looks only after its previous match, so reaching four needs four distinct "fin"
    // lines.
    for (int i = 0; i < 4; ++i)
        seen += s->WaitFor("advise 4: 66 69 6E 00") != "";
    worker.join();
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(seen, 4);
}

TEST_F(IpcServerTest, DisconnectCancelsOrRescans)
{
    auto s = Connect("DriversSet");
    binding->Clear();
    s->Command("disconnect");
    ASSERT_NE(s->WaitFor("ipc closed"), "");
    // The calls arrive while the event loop runs, so it is pumped until two are recorded or 2 s
    // pass.
    RunEventLoop(2000, [&] { return binding->Calls().size() >= 2; });
    EXPECT_EQ(binding->Calls(), (std::vector<ControlCall>{{0, 0}, {6, 0}}));
    EXPECT_EQ(binding->rescans.load(), 0);

    auto t = Connect("Orient");
    // Unbound when the client goes away: the disconnect gives one rescan and no controls.
    binding->bound = false;
    binding->Clear();
    // A client that simply goes away counts as a disconnect too.
    EXPECT_EQ(t->Finish(), 0);
    RunEventLoop(2000, [&] { return binding->rescans.load() > 0; });
    EXPECT_EQ(binding->rescans.load(), 1);
    EXPECT_TRUE(binding->Calls().empty());
    // The connection object stays until the next client.
    EXPECT_NE(Current(), nullptr);
}

TEST_F(IpcServerTest, CameraViewerReleasesTheBoundBoard)
{
    const bool bound[] = {true, false};
    for (bool b : bound) {
        binding->bound = b;
        binding->releases = 0;
        auto s = Connect("CAMVIEWER");
        // The recording binding's release only counts, so the board stays bound and the start that
        // follows is still accepted.
        EXPECT_EQ(binding->releases.load(), b ? 1 : 0);
        s->Command("advise 1");
        EXPECT_NE(s->WaitFor(b ? "advise started 1" : "advise refused 1"), "");
    }
}

TEST_F(IpcServerTest, OnlyTheLoopbackAddressListens)
{
    std::string other = AddNonLoopbackAddress();
    ASSERT_NE(other, "");
    auto local = Connect("Orient");
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(4869);
    ::inet_pton(AF_INET, other.c_str(), &a.sin_addr);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
    StandIn remote({"--host", other, "--port", kPort});
    remote.Command("connect Orient");
    EXPECT_NE(remote.WaitFor("ipc refused Orient"), "");
    // The local client was not disturbed.
    local->Command("advise 4");
    EXPECT_NE(local->WaitFor("advise started 4"), "");
    // A short wait that must find no disconnect on the local client.
    EXPECT_EQ(local->WaitFor("ipc disconnected", 200), "");
}

// The port comes from the settings file; a port in use stops the start.
TEST(IpcServerStart, PortFromSettingsAndBusyPort)
{
    TempHome home;
    std::string config = home.ReadConfig();
    // The default port is replaced by 4870 in the temp home's settings before the server is
    // started from them.
    size_t at = config.find("4869");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 4, "4870");
    home.WriteConfig(config);
    home.Enter();
    // A listener holding 4870 on loopback makes the server's start fail.
    int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(4870);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    // Stdout is captured to check the logged port and the error line.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(wxGetApp().StartIPCServer());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("**ZQLog**DriverIPCPortNum>> 4870\n"), std::string::npos);
    EXPECT_NE(out.find("IPC ERROR\n"), std::string::npos);
    EXPECT_EQ(wxGetApp().GetIPCServer(), nullptr);
    ::close(busy);
}

} // namespace

// Execute, request and poke are refused quietly: no assertion of the
// framework (which in the driver would open a dialog and stop the main loop
// until someone closes it), whatever a client sends.
namespace {
// Filled by the handler below, one "function: condition" entry per framework assertion.
std::vector<std::string> g_assertions;
void RecordAssertion(const wxString&, int, const wxString& func, const wxString& cond,
                     const wxString&)
{
    g_assertions.push_back((func + ": " + cond).ToStdString());
}
} // namespace

TEST(IpcConnectionRefusals, ExecuteRequestAndPokeAreRefusedWithoutAnAssertion)
{
    ScopedBinding binding;
    binding->bound = true;
    g_assertions.clear();
    // The previous handler is kept and put back before the results are checked.
    wxAssertHandler_t previous = wxSetAssertHandler(RecordAssertion);
    MyConnection conn;
    // Never given a socket: closing it must not try to reach a peer.
    conn.SetConnected(false);
    // Calls go through the base-class reference, as the framework makes them, so MyConnection's
    // overrides are reached virtually.
    wxConnectionBase& base = conn;
    const char text[] = "Orient 9";
    // The in/out size for OnRequest; a refusal returns null.
    size_t size = 7;
    EXPECT_FALSE(base.OnExecute("Orient", text, sizeof text, wxIPC_TEXT));
    EXPECT_FALSE(base.OnExecute("Orient", nullptr, 0, wxIPC_PRIVATE));
    EXPECT_EQ(nullptr, base.OnRequest("Orient", "9", &size, wxIPC_TEXT));
    EXPECT_FALSE(base.OnPoke("SetSpeed", "4", text, sizeof text, wxIPC_TEXT));
    wxSetAssertHandler(previous);
    EXPECT_EQ(g_assertions, std::vector<std::string>{});
    // None of them reached the board.
    EXPECT_TRUE(binding->Calls().empty());
}
