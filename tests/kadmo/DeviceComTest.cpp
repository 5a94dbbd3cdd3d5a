// CDeviceCom: a serial board's device over libkadmo and a virtual bridge.
#include "BridgeFixture.h"

#include "CDeviceCom.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using vusb::Bytes;
using vusb::LineControl;

namespace {

// Exact texts CDeviceCom prints to stdout. The tests compare the whole captured output against
// them, so a change to the device's messages has to be made here as well.
const char kReadRefused[] = "[Server]can not read:com not open or init\n";
const char kWriteRefused[] = "[Server]can not write:com not open or init\n";
const char kClosed[] = "[Server].........com closed!\n";

} // namespace

// Each test plugs a virtual CP210x bridge through the fixture before it makes the device, because
// Open looks for a bridge that matches the entry's ids.
class DeviceCom : public BridgeFixture {
protected:
    std::unique_ptr<CDeviceCom> MakeDevice(int speed = 115200)
    {
        const vusb::BoardType& t = vusb::Cp210xBoard();
        // The entry carries the CP210x board type's product and vendor ids, the serial kind and
        // the requested speed. Every test here keeps the default of 115200.
        DeviceInfo info{t.productId, t.vendorId, DEVICE_KIND_SERIAL, speed, nullptr, 22, 0};
        return std::make_unique<CDeviceCom>(info);
    }
};

TEST_F(DeviceCom, InitSets8N1WithoutFlowControlAtTheEntrysSpeed)
{
    vusb::Cp210xBridge& bridge = PlugBridge();
    vusb::Cp210xState state;
    // The bridge starts in a state unlike 8N1, with RTS/CTS on. The checks after Init can then
    // only pass if Init rewrote these settings, not if it found them already set.
    state.lineControl = LineControl(7, 2, 2);
    bridge.SetState(state);
    bridge.SetRtsCts(true);

    std::unique_ptr<CDeviceCom> dev = MakeDevice(115200);
    CaptureStdout();
    ASSERT_TRUE(dev->Open());
    ASSERT_TRUE(dev->Init());
    // A successful Open and Init print nothing.
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_TRUE(dev->m_bReady);

    vusb::Cp210xState after = bridge.State();
    EXPECT_TRUE(after.enabled);
    // 32 is the divisor the bridge records once the entry's speed of 115200 has been set.
    EXPECT_EQ(32, after.divisor);
    EXPECT_EQ(LineControl(8, 0, 0), after.lineControl);
    EXPECT_EQ(0u, after.flow[0] & 0x08u);  // no CTS handshake
    EXPECT_EQ(0x40u, after.flow[1] & 0x40u);

    // The board's bytes come and go unchanged.
    bridge.Queue({0x55, 0x01, 0x02});
    unsigned char buf[16];
    // Read returns the number of bytes it copied: all three queued bytes, although the buffer
    // holds 16.
    EXPECT_EQ(3, dev->Read(buf, sizeof(buf)));
    EXPECT_EQ(Bytes({0x55, 0x01, 0x02}), Bytes(buf, buf + 3));
    const unsigned char out[] = {0xAA, 0x10};
    EXPECT_EQ(2, dev->Write(out, sizeof(out)));
    // One Write call reaches the bridge as exactly one transfer.
    ASSERT_EQ(1u, bridge.Writes().size());
    EXPECT_EQ(Bytes({0xAA, 0x10}), bridge.Writes()[0]);
    dev->Close();
}

TEST_F(DeviceCom, ReadAndWriteRefuseUntilReadyAndAfterClose)
{
    PlugBridge();
    std::unique_ptr<CDeviceCom> dev = MakeDevice();
    unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // At each stage Read refuses with -2 and Write with -1, and each prints its own message.
    auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        CaptureStdout();
        EXPECT_EQ(-2, dev->Read(buf, sizeof(buf)));
        EXPECT_EQ(kReadRefused, GetCapturedStdout());
        CaptureStdout();
        EXPECT_EQ(-1, dev->Write(buf, sizeof(buf)));
        EXPECT_EQ(kWriteRefused, GetCapturedStdout());
    };
    check("never opened");
    ASSERT_TRUE(dev->Open());
    // Open alone does not make the device ready; Init is needed before Read and Write work.
    check("opened, not initialised");
    ASSERT_TRUE(dev->Init());
    dev->Close();
    // After Close the device refuses again, just as it did before Open.
    check("closed");
}

TEST_F(DeviceCom, CloseTwicePrintsOnce)
{
    vusb::Cp210xBridge& bridge = PlugBridge();
    std::unique_ptr<CDeviceCom> dev = MakeDevice();
    ASSERT_TRUE(dev->Open());
    ASSERT_TRUE(dev->Init());
    CaptureStdout();
    dev->Close();
    // The second Close finds the port already closed and prints nothing, so the capture holds the
    // closed message only once.
    dev->Close();
    EXPECT_EQ(kClosed, GetCapturedStdout());
    EXPECT_FALSE(dev->m_bReady);
    EXPECT_EQ(nullptr, dev->m_hPort);
    // Close also releases the virtual board's claim, and it clears both the ready flag and the
    // port handle.
    EXPECT_FALSE(bridge.Board().IsClaimed());
}

TEST_F(DeviceCom, OpenWithoutABridgeOfTheEntrysIdsFailsSilently)
{
    // A CP210x board type whose ids differ from the entry's, so no plugged bridge matches.
    static const vusb::BoardType other = vusb::MakeCp210xBoardType(0x10C4, 0xEA71);
    PlugBridge(other);
    std::unique_ptr<CDeviceCom> dev = MakeDevice();
    CaptureStdout();
    // Open returns false without printing anything, and Init after a failed Open fails just as
    // quietly.
    EXPECT_FALSE(dev->Open());
    EXPECT_FALSE(dev->Init());
    EXPECT_EQ("", GetCapturedStdout());
}

TEST_F(DeviceCom, AnUnpluggedBridgeGivesItsQueuedBytesThenMinusOne)
{
    vusb::Cp210xBridge& bridge = PlugBridge();
    std::unique_ptr<CDeviceCom> dev = MakeDevice();
    ASSERT_TRUE(dev->Open());
    ASSERT_TRUE(dev->Init());
    bridge.Queue({0x31});
    // The byte is waited for until it has been delivered and a read is pending, so the unplug
    // happens with data already on its way to the device.
    ASSERT_TRUE(bridge.Board().WaitUntilDelivered(5000));
    ASSERT_TRUE(bridge.WaitForPendingRead(5000));
    Unplug(bridge);
    unsigned char buf[8];
    // The byte queued before the unplug is still handed out.
    EXPECT_EQ(1, dev->Read(buf, sizeof(buf)));
    EXPECT_EQ(0x31, buf[0]);
    // -5 is a marker that Read does not return here, so a Read that never ran shows up as a
    // mismatch.
    int last = -5;
    // The next Read must come back with -1 within 3 s instead of blocking on the vanished bridge.
    EXPECT_TRUE(EndsWithin(3000, [&] { last = dev->Read(buf, sizeof(buf)); }));
    EXPECT_EQ(-1, last);
    // Close on an unplugged bridge must also finish within the limit.
    EXPECT_TRUE(EndsWithin(3000, [&] { dev->Close(); }));
}

namespace {

// A locale with a decimal comma, generated into a temporary directory
// (LOCPATH) from the system's locale sources; empty when that cannot be done.
std::string MakeCommaLocale(std::string& dir)
{
    // mkdtemp replaces the XXXXXX in place and creates the directory, so afterwards pattern holds
    // the real path.
    char pattern[] = "/tmp/kadmo-locale-XXXXXX";
    if (!mkdtemp(pattern))
        return std::string();
    dir = pattern;
    // localedef compiles the de_DE sources in UTF-8 into dir, and its output is discarded. The
    // test then points LOCPATH at dir so that setlocale finds the result.
    std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    // On this failure dir is already set, which is why the caller removes it before skipping.
    if (std::system(command.c_str()) != 0)
        return std::string();
    return "de_DE.UTF-8";
}

} // namespace

// The driver keeps the C number format while other threads parse and print
// calibration values; opening a serial board under a user locale with a
// decimal comma must not switch it.
TEST_F(DeviceCom, OpeningUnderADecimalCommaLocaleKeepsTheNumberFormat)
{
    std::string dir;
    std::string name = MakeCommaLocale(dir);
    // An empty name means no locale could be made. dir is non-empty only when mkdtemp succeeded.
    if (name.empty()) {
        if (!dir.empty())
            std::system(("rm -rf " + dir).c_str());
        GTEST_SKIP() << "no locale with a decimal comma can be generated here";
    }
    setenv("LOCPATH", dir.c_str(), 1);
    setenv("LC_ALL", name.c_str(), 1);
    // The environment really names a comma locale.
    ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, ""));
    EXPECT_STREQ(",", std::localeconv()->decimal_point);
    // LC_NUMERIC goes back to C, and the whole locale string is recorded so that any switch made
    // by Open, Init or enumeration is caught.
    std::setlocale(LC_NUMERIC, "C");
    const std::string before = std::setlocale(LC_ALL, nullptr);

    PlugBridge();
    std::unique_ptr<CDeviceCom> dev = MakeDevice();
    ASSERT_TRUE(dev->Open());
    ASSERT_TRUE(dev->Init());
    // A full enumeration round trip runs libkadmo's device scan as well.
    cp210x_free_enumeration(cp210x_enumerate(0, 0));

    // The process locale must be exactly what it was before the device was opened.
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
    char text[32];
    // Under the C format printf writes a point; a comma locale would give "0,500000".
    std::snprintf(text, sizeof(text), "(%lf,%lf)", 0.5, 1.25);
    EXPECT_STREQ("(0.500000,1.250000)", text);
    double x = 0, y = 0;
    // Under a comma locale the parse of x would stop at the point and fewer than two values would
    // be read.
    EXPECT_EQ(2, std::sscanf("(12.5,7.25)", "(%lf,%lf)", &x, &y));
    EXPECT_EQ(12.5, x);
    EXPECT_EQ(7.25, y);

    dev->Close();
    // The environment is restored and the generated locale removed, so later tests run under their
    // usual locale.
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    std::system(("rm -rf " + dir).c_str());
}
