// The real slatewick program at its limits, with a virtual Zorvik board bound:
// reports at 1000 per second, a flood of 10 000 datagrams at the status
// socket, and an IPC client that connects and disconnects 1 000 times. After
// each the driver still answers (a touch reaches the X server, an IPC
// request is accepted) and its threads, descriptors and resident memory
// have not grown.
//
// SLATEWICK_LIMITS_SECONDS sets how long the 1000 Hz reports run (default 5;
// docs/hardening.md gives the command for the full minute).
#include "CompanionFixtures.h"
#include "DriverWorld.h"
#include "ProcessFootprint.h"

#include "BoardTypes.h"
#include "CConversionBase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

const int kBindMs = 20000;
const int kStatusPort = 9999;
const int kIpcPort = 4869;
// Growth of the resident set a run may show: pages the allocator keeps.
const long kRssSlackKb = 3072;

int ReportSeconds()
{
    const char* env = std::getenv("SLATEWICK_LIMITS_SECONDS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 5;
}

class Limits : public DriverWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverWorld::SetUp());
        m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
        ASSERT_TRUE(StartDriver());
        ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs));
        ASSERT_TRUE(m_driver.WaitForOutput("SendConnectToSoft: 1", kBindMs));
        ASSERT_TRUE(testkit::WaitListening(kIpcPort, kBindMs));
        // A first touch: what a served board costs is part of the baseline.
        ASSERT_NO_FATAL_FAILURE(ExpectTouchReachesX(9000, 9000));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        m_baseline = testkit::MeasureFootprint(m_driver.Pid());
        ASSERT_TRUE(m_baseline.Valid());
    }

    void TearDown() override
    {
        if (HasFailure())
            PrintDriverTail(4000);
        m_driver.Stop();
    }

    // A tap at board (bx, by): the pointer goes to its converted point and
    // button 1 presses and releases.
    void ExpectTouchReachesX(int bx, int by)
    {
        const ScreenPoint p = m_conv->Convert(BoardPoint{(double)bx, (double)by});
        m_board->Down(bx, by);
        bool found = false;
        std::vector<XRecordedEvent> events = m_recorder.CollectUntil(p.x, p.y, 5000, &found);
        ASSERT_TRUE(found) << "no motion to " << p.x << "," << p.y;
        m_board->Up();
        for (const XRecordedEvent& e : m_recorder.CollectFor(400))
            events.push_back(e);
        const std::vector<std::string> buttons = Buttons(events);
        ASSERT_FALSE(buttons.empty()) << XEventRecorder::Format(events);
        EXPECT_EQ("R1", buttons.back()) << XEventRecorder::Format(events);
    }

    // The companion can still start a calibration run over IPC.
    void ExpectIpcAnswers()
    {
        StandIn s;
        s.Command("connect Orient");
        ASSERT_EQ(s.WaitFor("ipc connected Orient"), "ipc connected Orient");
        s.Command("advise 4");
        ASSERT_EQ(s.WaitFor("advise started 4"), "advise started 4");
        s.Command("unadvise 4");
        ASSERT_EQ(s.WaitFor("advise stopped 4"), "advise stopped 4");
        s.Command("disconnect");
        ASSERT_EQ(s.WaitFor("ipc closed"), "ipc closed");
    }

    void ExpectNoGrowth(const char* after)
    {
        testkit::Footprint now = testkit::SettledFootprint(m_driver.Pid(), m_baseline, 3000);
        std::printf("limits: %s: %s (before: %s)\n", after, now.Text().c_str(),
                    m_baseline.Text().c_str());
        EXPECT_LE(now.threads, m_baseline.threads) << after;
        EXPECT_LE(now.fds, m_baseline.fds) << after;
        if (testkit::kResidentSetComparable) {
            EXPECT_LE(now.rssKb, m_baseline.rssKb + kRssSlackKb) << after;
        }
        EXPECT_TRUE(m_driver.Running());
    }

    vusb::VirtualBoard* m_board = nullptr;
    testkit::Footprint m_baseline;
};

} // namespace

TEST_F(Limits, ReportsAt1000HzForTheWholeRun)
{
    using Clock = std::chrono::steady_clock;
    const int seconds = ReportSeconds();
    const int total = seconds * 1000;
    // One contact held and moved round a circle, a report every millisecond
    // on a fixed schedule (a late report does not push the later ones back).
    Clock::time_point next = Clock::now();
    m_board->Down(16000, 16000);
    for (int i = 1; i <= total; ++i) {
        next += std::chrono::microseconds(1000);
        std::this_thread::sleep_until(next);
        const double a = i * 0.002;
        m_board->Move(16000 + static_cast<int>(8000 * std::cos(a)),
                      16000 + static_cast<int>(8000 * std::sin(a)));
        if (i % 1000 == 0)
            m_recorder.CollectFor(0);  // keep the recorder's queue short
    }
    m_board->Up();
    ASSERT_TRUE(m_board->WaitUntilDelivered(10000));
    m_recorder.CollectFor(500);
    std::printf("limits: %d reports in %d s\n", total, seconds);
    ASSERT_NO_FATAL_FAILURE(ExpectTouchReachesX(5000, 27000));
    ExpectNoGrowth("after the reports");
}

TEST_F(Limits, TenThousandDatagramsAtTheStatusSocket)
{
    // Commands, their arguments, bytes that are no command, empty and long
    // datagrams; a dual-mode start now and then.
    const std::vector<std::string> commands = {
        "#ZQ@Start", "#ZQ@Close", "#ZQ@Earea", "#ZQ@Mouse", "#ZQ@Pen", "#ZQ@InBoardFrm",
        "#ZQ@NotInBoardFrm", "#ZQ@ShutDownDual", "#ZQ@", "#ZQ@Nothing@1@2", "hello", ""};
    std::mt19937 rng(20261212);
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kStatusPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string noise(2000, '\0');
    int sent = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string d;
        const int pick = static_cast<int>(rng() % 100);
        if (pick < 70) {
            d = commands[rng() % commands.size()];
        } else if (pick < 72) {
            d = rng() % 2 ? "#ZQ@StartDual" : "#ZQ@StartDualSplit";
        } else {
            for (char& c : noise)
                c = static_cast<char>(rng());
            d = noise.substr(0, rng() % noise.size());
        }
        if (::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0)
            ++sent;
        if (i % 500 == 499)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Back to the plain mode.
    for (const char* d : {"#ZQ@ShutDownDual", "#ZQ@NotInBoardFrm", "#ZQ@Start"})
        ::sendto(fd, d, std::strlen(d), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    std::printf("limits: %d datagrams sent\n", sent);
    EXPECT_EQ(10000, sent);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_NO_FATAL_FAILURE(ExpectTouchReachesX(27000, 6000));
    ASSERT_NO_FATAL_FAILURE(ExpectIpcAnswers());
    ExpectNoGrowth("after the datagrams");
}

TEST_F(Limits, AThousandIpcConnectionsComeAndGo)
{
    const char* const topics[] = {"Orient", "SideKey", "DriversSet", "NoSuchTopic"};
    StandIn s;
    for (int i = 0; i < 1000; ++i) {
        const std::string topic = topics[i % 4];
        s.Command("connect " + topic);
        const bool known = topic != "NoSuchTopic";
        const std::string reply = (known ? "ipc connected " : "ipc refused ") + topic;
        ASSERT_EQ(s.WaitFor(reply), reply) << "connection " << i;
        if (known) {
            s.Command("disconnect");
            ASSERT_EQ(s.WaitFor("ipc closed"), "ipc closed") << "connection " << i;
        }
    }
    // Clients that connect and leave without a word.
    for (int i = 0; i < 1000; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kIpcPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a)) << i;
        ::close(fd);
    }
    std::printf("limits: 1000 IPC connections and 1000 silent ones\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_NO_FATAL_FAILURE(ExpectIpcAnswers());
    ASSERT_NO_FATAL_FAILURE(ExpectTouchReachesX(20000, 24000));
    ExpectNoGrowth("after the connections");
}
