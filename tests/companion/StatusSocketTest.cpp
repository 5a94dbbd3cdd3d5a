// The UDP status socket, through real sockets on the namespace's loopback:
// the companion's commands, the status texts, the worker's raw messages and
// the loopback-only binding.
#include "CPlexaApp.h"
#include "CPlexaIPCSock.h"
#include "CompanionFixtures.h"
#include "CompanionListeners.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using testkit::UdpListener;
using testsupport::RunEventLoop;

namespace {

// Every earlier datagram has been handled once the answer to "#ZQ@Start"
// is back: the socket reads its datagrams in order.
void Settle(UdpListener& peer)
{
    // The answer to "#ZQ@Start" comes back only after every datagram sent before it has been
    // handled.
    ASSERT_TRUE(UdpListener::Send("#ZQ@Start"));
    ASSERT_NE(peer.Receive(), "");
}

class StatusSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        // A fresh socket for each test; the drain drops anything queued for the peer before the
        // test begins.
        ASSERT_TRUE(wxGetApp().CreateIPCSock());
        peer.Drain();
    }
    // Puts the binding into `bound` and tells the socket, as the binding does.
    void Bind(bool bound, int workType = 22)
    {
        binding->bound = bound;
        // Unbound means work type -1, which leaves later status texts without a style.
        binding->workType = bound ? workType : -1;
        wxGetApp().SendConnectToSoft(bound);
        // The announcement SendConnectToSoft sends is drained, and the calls are cleared, so each
        // case starts empty.
        peer.Drain();
        binding->Clear();
    }

    ScopedBinding binding;
    UdpListener peer;
};

struct CommandCase {
    const char* datagram;
    bool bound;
    const char* reply; // "" when no answer is expected
    std::vector<ControlCall> calls;
};

TEST_F(StatusSocketTest, CommandsGiveTheirAnswersAndControls)
{
    // The prefix is 19 bytes, 29 zeros make 48, and "79" brings the total to exactly 50.
    const std::string at19(std::string("#ZQ@StartDualSplit@") + std::string(29, '0') + "79");
    // After "StartDual", one character of any kind is skipped before the number, so "X75" gives
    // 75. With no number, 0 is passed. A near-miss such as "Startx", a foreign prefix, or an empty
    // datagram gives neither an answer nor a control.
    const CommandCase cases[] = {
        {"#ZQ@Start", true, "#ZQ@Connect@StyleZorvik", {}},
        {"#ZQ@Start", false, "#ZQ@DisConnect", {}},
        {"#ZQ@StartDualSplit@960", true, "", {{9, 960}}},
        {"#ZQ@StartDual@960", true, "", {{8, 960}}},
        {"#ZQ@StartDualSplit", true, "", {{9, 0}}},
        {"#ZQ@StartDualX75", true, "", {{8, 75}}},
        {"#ZQ@ShutDownDual", true, "", {{10, 0}}},
        {"#ZQ@Close", true, "", {{10, 0}}},
        {"#ZQ@WorkRect@100,0,801,600", true, "", {{11, 500}}},
        {"#ZQ@WorkRect@-100,0,-801,600", true, "", {{11, -500}}},
        {"#ZQ@WorkRect@100", true, "", {{11, 100}}},
        {"#ZQ@WorkRect@2147483647,0,2147483647,0", true, "", {{11, 2147483647}}},
        {"#ZQ@Startx", true, "", {}},
        {"#ZQ@Pen", true, "", {}},
        {"#ZQ@", true, "", {}},
        {"#AB@Start", true, "", {}},
        {"#ZQ", true, "", {}},
        {"", true, "", {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.datagram);
        Bind(c.bound);
        ASSERT_TRUE(UdpListener::Send(c.datagram));
        // Only some commands answer; the rest are checked through their controls.
        if (*c.reply) {
            EXPECT_EQ(peer.Receive(), c.reply);
        }
        // Waiting for Settle makes sure the command has been handled before its controls are read.
        Settle(peer);
        EXPECT_EQ(binding->Calls(), c.calls);
    }
    // 50 bytes are read: the number that straddles byte 50 is cut there.
    const std::pair<std::string, int> cut[] = {{at19, 79}, {at19 + "5", 79}};
    for (const auto& c : cut) {
        SCOPED_TRACE(c.first.size());
        Bind(true);
        ASSERT_TRUE(UdpListener::Send(c.first));
        Settle(peer);
        EXPECT_EQ(binding->Calls(), (std::vector<ControlCall>{{9, c.second}}));
        // The global keeps the last parameter of a dual command.
        EXPECT_EQ(g_nDualParam.load(), c.second);
    }
}

TEST_F(StatusSocketTest, CommandsSetTheProcessFlags)
{
    Bind(true);
    const std::pair<const char*, bool> frame[] = {
        {"#ZQ@InBoardFrm", true}, {"#ZQ@NotInBoardFrm", false}, {"#ZQ@InBoardFrm", true}};
    for (const auto& c : frame) {
        ASSERT_TRUE(UdpListener::Send(c.first));
        Settle(peer);
        EXPECT_EQ(g_bInBoardFrame.load(), c.second) << c.first;
    }
    // After Close and Earea, the connected flag is cleared. The loop is pumped for up to 2 s until
    // that happens.
    ASSERT_TRUE(UdpListener::Send("#ZQ@Close"));
    ASSERT_TRUE(UdpListener::Send("#ZQ@Earea"));
    RunEventLoop(2000, [] { return !g_bSoftConnected.load(); });
    EXPECT_FALSE(g_bSoftConnected.load());
    Settle(peer); // "Start" connects again
    EXPECT_TRUE(g_bSoftConnected.load());
}

// Work type 23 maps to "StyleZorvik" (index 23 in the table below); a bind sends the connect text
// with its style and then "#ZQ@IsStart".
TEST_F(StatusSocketTest, BindingIsAnnouncedAndReleaseCarriesTheStyle)
{
    binding->bound = true;
    binding->workType = 23;
    wxGetApp().SendConnectToSoft(true);
    EXPECT_EQ(peer.Receive(), "#ZQ@Connect@StyleZorvik");
    EXPECT_EQ(peer.Receive(), "#ZQ@IsStart");
    binding->bound = false;
    wxGetApp().SendConnectToSoft(false);
    EXPECT_EQ(peer.Receive(), "#ZQ@DisConnect@StyleZorvik");
    // Connected while nothing is bound announces nothing.
    wxGetApp().SendConnectToSoft(true);
    EXPECT_EQ(peer.Receive(300), "");
    // The type was reset by the release.
    wxGetApp().SendConnectToSoft(false);
    EXPECT_EQ(peer.Receive(), "#ZQ@DisConnect");
}

TEST_F(StatusSocketTest, WorkerMessagesGoOutUnchangedFromAnyThread)
{
    // Raw worker messages are sent unchanged, without any "#ZQ@" framing.
    wxGetApp().OnSend("pend", 4);
    EXPECT_EQ(peer.Receive(), "pend");
    // Only `len` bytes go out, whatever follows them.
    wxGetApp().OnSend("earhXYZ", 4);
    EXPECT_EQ(peer.Receive(), "earh");
    // A zero length sends nothing that arrives within 200 ms.
    wxGetApp().OnSend("", 0);
    EXPECT_EQ(peer.Receive(200), "");
}

TEST_F(StatusSocketTest, WorkerSendsWhileCommandsArrive)
{
    Bind(true);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            wxGetApp().OnSend("moue", 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Fifty commands race the worker's sends; every one must still become exactly one control.
    for (int i = 0; i < 50; ++i)
        UdpListener::Send("#ZQ@StartDual@7");
    RunEventLoop(500);
    stop = true;
    worker.join();
    // The worker's "moue" datagrams are drained so that Settle's Receive gets the Start answer.
    peer.Drain();
    Settle(peer);
    EXPECT_EQ(binding->Calls().size(), 50u);
}

TEST_F(StatusSocketTest, OnlyTheLoopbackAddressListens)
{
    std::string other = AddNonLoopbackAddress();
    ASSERT_NE(other, "") << "cannot add an address in the test's namespace";
    Bind(true);
    // Datagrams addressed to the added address are not handled: no answer arrives, and no control
    // is issued.
    ASSERT_TRUE(UdpListener::Send("#ZQ@StartDual@5", other.c_str()));
    ASSERT_TRUE(UdpListener::Send("#ZQ@Start", other.c_str()));
    EXPECT_EQ(peer.Receive(500), "");
    Settle(peer);
    EXPECT_TRUE(binding->Calls().empty());
}

// Status messages straight from a socket of its own (one test at a time
// holds port 9999 beside the application's socket; nothing is sent to it).
TEST(StatusTexts, EveryStatusAndStyle)
{
    // The peer takes port 9999 beside the application's own socket, and this test's socket only
    // sends.
    UdpListener peer;
    ASSERT_TRUE(peer.Ok());
    CPlexaIPCSock sock;
    ASSERT_TRUE(sock.Open());
    const char* const styles[] = {
        "StyleMelk",     "StyleMelkid",    "StyleGorm",     "StyleGormag",  "StyleGormet",
        "StyleGormetag", "StyleLudo",      "StyleLudag",    "StyleLudel",   "StyleLudelag",
        "StyleLudaxag",  "StyleLudaxelag", "StyleLudik",    "StyleLudik",   "StyleLudik",
        "StyleLudik",    "StyleSabu",      "StylePell",     "StylePellof",  "StylePellot",
        "StyleZorv",     "StyleZorv",      "StyleZorvik",   "StyleZorvik",  "StyleVintor",
        "StyleMelkap",   "StyleMelkat",    "StyleLudobrin", "StylePenHolder"};
    // Board types 0 to 28 index the style table, and status 1 and 0 give the connect and
    // disconnect texts with that style.
    for (int type = 0; type < 29; ++type) {
        sock.SetBoardType(type);
        sock.SendStatus(1);
        EXPECT_EQ(peer.Receive(), std::string("#ZQ@Connect@") + styles[type]) << type;
        sock.SendStatus(0);
        EXPECT_EQ(peer.Receive(), std::string("#ZQ@DisConnect@") + styles[type]) << type;
    }
    struct Case {
        int type, index;
        const char* text;
    };
    // Type -1 and the out-of-range 29 add no style; statuses 2 to 4 give their own texts, and 5 or
    // -1 give the bare "#ZQ".
    const Case cases[] = {
        {-1, 0, "#ZQ@DisConnect"},      {-1, 1, "#ZQ@Connect"},
        {29, 1, "#ZQ@Connect"},         {22, 2, "#ZQ@EnableGuesture"},
        {22, 3, "#ZQ@DisableGuesture"}, {22, 4, "#ZQ@IsStart"},
        {22, 5, "#ZQ"},                 {22, -1, "#ZQ"},
    };
    for (const Case& c : cases) {
        sock.SetBoardType(c.type);
        sock.SendStatus(c.index);
        EXPECT_EQ(peer.Receive(), c.text) << c.type << " " << c.index;
    }
}

} // namespace
