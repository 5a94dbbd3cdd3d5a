// Reading through the read thread's queue, writing with bulk transfers, and
// the ends of a handle: close, unplug, a cancelled reader.
#include "BridgeFixture.h"

#include <pthread.h>

#include <chrono>
#include <cstring>

using vusb::Bytes;

namespace {

// Bytes counting up from first, wrapping at 256: Packet(3, 0xFE) is FE FF 00; distinct first bytes
// tell packets apart after a read.
Bytes Packet(size_t length, uint8_t first)
{
    Bytes b(length);
    for (size_t i = 0; i < length; ++i)
        b[i] = (uint8_t)(first + i);
    return b;
}

long MsSince(std::chrono::steady_clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

class Cp210xIo : public BridgeFixture {
protected:
    // The bridge is plugged before the open so that libusb's first scan in this test finds it.
    cp210x_device* OpenBridge(const vusb::BoardType& type = vusb::Cp210xBoard())
    {
        m_bridge = &PlugBridge(type);
        cp210x_device* dev = Open(*m_bridge);
        EXPECT_NE(nullptr, dev);
        return dev;
    }
    // Queues packets and waits until the read thread has taken every one
    // into its queue (its transfer is pending again).
    void Deliver(const std::vector<Bytes>& packets)
    {
        for (const Bytes& p : packets)
            m_bridge->Queue(p);
        ASSERT_TRUE(m_bridge->Board().WaitUntilDelivered(5000));
        // Waiting only for delivery would race with the read thread still moving the last packet
        // into its queue.
        ASSERT_TRUE(m_bridge->WaitForPendingRead(5000));
    }
    vusb::Cp210xBridge* m_bridge = nullptr;
};

TEST_F(Cp210xIo, WriteDropsALeadingZeroButCountsItAndWithoutOutputEndpointSendsNothing)
{
    cp210x_device* dev = OpenBridge();
    struct Case { Bytes data; int result; Bytes sent; };
    // A leading 0x00 is stripped from what is sent but counted in the result: 3 bytes in, 2 sent,
    // 3 returned; a zero elsewhere is sent as is.
    const Case cases[] = {
        {{0x00, 0x41, 0x42}, 3, {0x41, 0x42}},
        {{0x41, 0x00, 0x42}, 3, {0x41, 0x00, 0x42}},
        {Packet(64, 1), 64, Packet(64, 1)},
    };
    for (const Case& c : cases) {
        // Cleared per case so Writes holds only this case's transfer.
        m_bridge->Board().ClearRecords();
        EXPECT_EQ(c.result, cp210x_write(dev, c.data.data(), c.data.size()));
        std::vector<Bytes> writes = m_bridge->Writes();
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(c.sent, writes[0]);
    }
}

TEST_F(Cp210xIo, WriteWithoutOutputEndpointReturnsZero)
{
    // Made without an output endpoint, so write returns 0 and no bulk transfer is recorded.
    static const vusb::BoardType inputOnly = vusb::MakeCp210xBoardType(0x10C4, 0xEA62, false);
    cp210x_device* dev = OpenBridge(inputOnly);
    const unsigned char data[] = {0x41, 0x42};
    EXPECT_EQ(0, cp210x_write(dev, data, sizeof(data)));
    EXPECT_TRUE(m_bridge->Writes().empty());
}

TEST_F(Cp210xIo, WriteToAnUnpluggedBridgeFails)
{
    cp210x_device* dev = OpenBridge();
    Unplug(*m_bridge);
    const unsigned char data[] = {0x41};
    EXPECT_EQ(-1, cp210x_write(dev, data, sizeof(data)));
}

TEST_F(Cp210xIo, ReadTakesOnePacketAtMostLengthBytesAndDiscardsTheRest)
{
    cp210x_device* dev = OpenBridge();
    Deliver({Packet(64, 0x10), Packet(5, 0x80)});
    unsigned char buf[64];
    std::memset(buf, 0xEE, sizeof(buf));
    // Asking for 8 of 64 bytes returns 8, and the 0xEE fill shows nothing past byte 8 was written.
    ASSERT_EQ(8, cp210x_read_timeout(dev, buf, 8, 0));
    EXPECT_EQ(Packet(8, 0x10), Bytes(buf, buf + 8));
    EXPECT_EQ(0xEE, buf[8]);
    // The next read gets the next packet, not the 56 bytes left over.
    ASSERT_EQ(5, cp210x_read_timeout(dev, buf, sizeof(buf), 0));
    EXPECT_EQ(Packet(5, 0x80), Bytes(buf, buf + 5));
    // Timeout 0 on an empty queue returns 0 while the bridge is still plugged.
    EXPECT_EQ(0, cp210x_read_timeout(dev, buf, sizeof(buf), 0));
}

TEST_F(Cp210xIo, ReadWithEmptyQueueWaitsAsAsked)
{
    cp210x_device* dev = OpenBridge();
    // Waiting for the pending read keeps the read thread's start-up out of the timings.
    ASSERT_TRUE(m_bridge->WaitForPendingRead(5000));
    unsigned char buf[64];

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, cp210x_read_timeout(dev, buf, sizeof(buf), 0));
    EXPECT_LT(MsSince(start), 250);  // does not wait

    start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, cp210x_read_timeout(dev, buf, sizeof(buf), 300));
    long waited = MsSince(start);
    // The 300 ms wait must run almost to its end; the upper bound only catches a hang.
    EXPECT_GE(waited, 290);
    EXPECT_LT(waited, 3000);

    // A packet that arrives during a timed wait ends it.
    int got = -5;
    std::thread reader([&] { got = cp210x_read_timeout(dev, buf, sizeof(buf), 5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_bridge->Queue(Packet(3, 1));
    reader.join();
    EXPECT_EQ(3, got);
}

TEST_F(Cp210xIo, ReadWithoutTimeOutWaitsForDataThenForTheUnplug)
{
    cp210x_device* dev = OpenBridge();
    unsigned char buf[64];
    int got = -5;
    // A timeout of -1 waits without limit; here it ends when the packet is queued 100 ms later.
    std::thread first([&] { got = cp210x_read_timeout(dev, buf, sizeof(buf), -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_bridge->Queue(Packet(7, 1));
    first.join();
    EXPECT_EQ(7, got);

    // The second waits on an empty queue while the bridge goes.
    ASSERT_TRUE(m_bridge->WaitForPendingRead(5000));
    // Shared pointers held by the lambdas keep the thread object and the result alive if the
    // reader hangs past EndsWithin and outlives this test.
    auto waiting = std::make_shared<std::atomic<int>>(-5);
    auto reader = std::make_shared<std::thread>(
        [dev, waiting] {
            unsigned char b[64];
            *waiting = cp210x_read_timeout(dev, b, sizeof(b), -1);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Unplug(*m_bridge);
    EXPECT_TRUE(EndsWithin(3000, [reader] { reader->join(); }));
    EXPECT_EQ(-1, waiting->load());
}

TEST_F(Cp210xIo, UnplugKeepsQueuedPacketsReadableThenReadsFail)
{
    cp210x_device* dev = OpenBridge();
    Deliver({Packet(4, 1), Packet(4, 2), Packet(4, 3)});
    // Packets already queued survive the unplug and are read in order before reads start failing.
    Unplug(*m_bridge);
    unsigned char buf[64];
    for (uint8_t first = 1; first <= 3; ++first) {
        ASSERT_EQ(4, cp210x_read_timeout(dev, buf, sizeof(buf), -1));
        EXPECT_EQ(first, buf[0]);
    }
    int last = -5;
    // With the queue drained, a read without limit on the gone bridge returns -1 instead of
    // blocking.
    EXPECT_TRUE(EndsWithin(3000, [&] { last = cp210x_read_timeout(dev, buf, sizeof(buf), -1); }));
    EXPECT_EQ(-1, last);
    EXPECT_EQ(-1, cp210x_read_timeout(dev, buf, sizeof(buf), 0));
    // The fixture's Close drops the handle from m_open, so TearDown does not close it a second
    // time.
    EXPECT_TRUE(EndsWithin(3000, [&] { Close(dev); }));
}

TEST_F(Cp210xIo, AnUnreadQueueKeepsTheNewest31Packets)
{
    cp210x_device* dev = OpenBridge();
    std::vector<Bytes> packets;
    for (int i = 0; i < 100; ++i)
        packets.push_back(Packet(16, (uint8_t)i));
    Deliver(packets);
    unsigned char buf[64];
    std::vector<int> firsts;
    while (cp210x_read_timeout(dev, buf, sizeof(buf), 0) > 0)
        firsts.push_back(buf[0]);
    std::vector<int> expected;
    // Only 31 are kept, the newest: 100 - 31 = 69, so the first bytes run 69 to 99 in order.
    for (int i = 69; i < 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, firsts);
}

TEST_F(Cp210xIo, CloseWhileTheReadThreadWaitsEndsInBoundedTime)
{
    cp210x_device* dev = OpenBridge();
    ASSERT_TRUE(m_bridge->WaitForPendingRead(5000));
    // Close runs on another thread so a hang fails the test rather than stopping it.
    EXPECT_TRUE(EndsWithin(3000, [&] { Close(dev); }));
    EXPECT_FALSE(m_bridge->Board().IsClaimed());
}

TEST_F(Cp210xIo, CloseAfterUnplugEndsInBoundedTime)
{
    cp210x_device* dev = OpenBridge();
    ASSERT_TRUE(m_bridge->WaitForPendingRead(5000));
    Unplug(*m_bridge);
    EXPECT_TRUE(EndsWithin(3000, [&] { Close(dev); }));
}

namespace {

// Shared with the pthread: the handle to read and a flag set just before the read is entered.
struct CancelledRead {
    cp210x_device* dev;
    std::atomic<bool> started{false};
};

void* ReadForever(void* arg)
{
    CancelledRead* r = static_cast<CancelledRead*>(arg);
    unsigned char buf[64];
    r->started = true;
    cp210x_read_timeout(r->dev, buf, sizeof(buf), -1);
    return nullptr;
}

} // namespace

TEST_F(Cp210xIo, AReaderCancelledWhileWaitingLeavesTheHandleUsable)
{
    cp210x_device* dev = OpenBridge();
    CancelledRead read;
    read.dev = dev;
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, ReadForever, &read));
    // started is set just before the call, so the extra 100 ms lets the reader reach its wait
    // before the cancel.
    while (!read.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_cancel(thread);
    void* result = nullptr;
    pthread_join(thread, &result);
    // PTHREAD_CANCELED shows the thread ended by the cancel, not by the read returning.
    EXPECT_EQ(PTHREAD_CANCELED, result);

    // The mutex was released: the handle still reads and closes.
    m_bridge->Queue(Packet(2, 9));
    int got = -5;
    unsigned char buf[64];
    // A mutex left locked by the cancelled reader would block this read, and EndsWithin turns that
    // into a failure.
    EXPECT_TRUE(EndsWithin(3000, [&] { got = cp210x_read_timeout(dev, buf, sizeof(buf), 2000); }));
    EXPECT_EQ(2, got);
}
