// The dual-user stream: records on the wire, refused and unanswered
// connections, a companion that stops reading, and a close racing the
// worker's sends.
#include "CPlexaApp.h"
#include "CPlexaDualSock.h"
#include "CompanionListeners.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using testkit::DualListener;

const int kPort = 5757;

int32_t Field(const std::vector<unsigned char>& b, size_t record, int field)
{
    const unsigned char* p = b.data() + record * DUAL_RECORD_SIZE + field * 4;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

TEST(DualStream, RecordsAreFiveLittleEndianIntegers)
{
    DualListener companion(kPort);
    ASSERT_TRUE(companion.Ok());
    ASSERT_TRUE(wxGetApp().OpenDualSock(kPort));
    ASSERT_TRUE(companion.Accept());
    wxGetApp().SendDualMouse(1, 100, 200);
    wxGetApp().SendDualPoint(2, 0, -5, 70000);
    std::vector<unsigned char> got = companion.ReadAll();
    const std::vector<unsigned char> expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00,
        0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, // -1 -1 1 100 200
        0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB, 0xFF,
        0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, // -1 2 0 -5 70000
    };
    EXPECT_EQ(got, expected);
    wxGetApp().CloseDualSock();
    // Closed: records are dropped and the companion sees the end.
    wxGetApp().SendDualMouse(1, 1, 1);
    EXPECT_TRUE(companion.ReadAll().empty());
}

TEST(DualStream, RefusedOrUnansweredConnectionFails)
{
    // Nobody listens.
    EXPECT_FALSE(wxGetApp().OpenDualSock(kPort + 1));
    wxGetApp().SendDualMouse(0, 1, 2); // dropped, no crash
    EXPECT_FALSE(wxGetApp().OpenDualSock(0));
    EXPECT_FALSE(wxGetApp().OpenDualSock(70000));

    // A companion whose accept queue is full never completes the handshake:
    // the open gives up instead of waiting for the system's time-out.
    DualListener stuck(kPort + 2, 0);
    ASSERT_TRUE(stuck.Ok());
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kPort + 2);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    ::usleep(100000);
    EXPECT_FALSE(wxGetApp().OpenDualSock(kPort + 2));
    for (int fd : fillers)
        ::close(fd);
    wxGetApp().CloseDualSock();
}

TEST(DualStream, CompanionThatStopsReadingLosesWholeRecordsOnly)
{
    DualListener companion(kPort + 3);
    ASSERT_TRUE(companion.Ok());
    ASSERT_TRUE(wxGetApp().OpenDualSock(kPort + 3));
    ASSERT_TRUE(companion.Accept());
    companion.SmallReceiveBuffer();
    // Far more than the buffers hold; the sender must neither block nor
    // split a record.
    const int kRecords = 1000000;
    for (int i = 0; i < kRecords; ++i)
        wxGetApp().SendDualPoint(i % 7, 1, i, -i);
    std::vector<unsigned char> got = companion.ReadAll();
    // The companion reads again: the next record completes any record the
    // send buffer had taken in part.
    wxGetApp().SendDualPoint(kRecords % 7, 1, kRecords, -kRecords);
    std::vector<unsigned char> rest = companion.ReadAll();
    got.insert(got.end(), rest.begin(), rest.end());
    wxGetApp().CloseDualSock();
    ASSERT_EQ(got.size() % DUAL_RECORD_SIZE, 0u);
    size_t n = got.size() / DUAL_RECORD_SIZE;
    ASSERT_GT(n, 0u);
    EXPECT_LT(n, static_cast<size_t>(kRecords)) << "the buffers never filled";
    int32_t last = -1;
    for (size_t r = 0; r < n; ++r) {
        int32_t i = Field(got, r, 3);
        ASSERT_EQ(Field(got, r, 0), -1) << r;
        ASSERT_EQ(Field(got, r, 1), i % 7) << r;
        ASSERT_EQ(Field(got, r, 2), 1) << r;
        ASSERT_EQ(Field(got, r, 4), -i) << r;
        ASSERT_GT(i, last) << r;
        last = i;
    }
}

TEST(DualStream, CloseRacingTheWorkersSends)
{
    DualListener companion(kPort + 4, 64);
    ASSERT_TRUE(companion.Ok());
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            wxGetApp().SendDualMouse(1, 2, 3);
            wxGetApp().SendDualPoint(1, 1, 2, 3);
        }
    });
    for (int i = 0; i < 50; ++i) {
        wxGetApp().OpenDualSock(kPort + 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        wxGetApp().CloseDualSock();
    }
    stop = true;
    worker.join();
    // Every connection carried whole, intact records only.
    for (int c = 0; c < 50; ++c) {
        ASSERT_TRUE(companion.Accept()) << c;
        std::vector<unsigned char> got = companion.ReadAll(20);
        ASSERT_EQ(got.size() % DUAL_RECORD_SIZE, 0u) << c;
        for (size_t r = 0; r < got.size() / DUAL_RECORD_SIZE; ++r) {
            ASSERT_EQ(Field(got, r, 0), -1);
            ASSERT_TRUE(Field(got, r, 1) == -1 || Field(got, r, 1) == 1);
            ASSERT_EQ(Field(got, r, 2), 1);
            ASSERT_EQ(Field(got, r, 3), 2);
            ASSERT_EQ(Field(got, r, 4), 3);
        }
    }
}

} // namespace
