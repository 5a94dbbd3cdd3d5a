// The device table, the factory and identity by path.
#include "CDeviceBase.h"
#include "CDeviceCam.h"
#include "CDeviceCom.h"
#include "CDeviceHid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The built-in table must hold exactly these four rows in this order, each a HID entry with no
// baud rate, no path and reserved 0. FindDeviceEntry takes the vendor first and the product
// second: the same pair passed the other way round finds nothing, so it does not match either id
// in either slot.
TEST(DeviceTable, ListsTheZorvikAndZorvikanBoardsInOrder)
{
    struct Row { int vendor, product, workType; };
    const Row expected[] = {
        {0x1477, 0x1224, 22}, {0x1477, 0x1225, 22}, {0x1314, 0x11AA, 23}, {0x1314, 0x11AB, 23}};
    // ASSERT rather than EXPECT, so that a table of another size stops the test before the loop
    // indexes past its end.
    ASSERT_EQ(4, g_nDeviceTableSize);
    for (int i = 0; i < 4; ++i) {
        const DeviceInfo& e = g_arrDeviceTable[i];
        EXPECT_EQ(expected[i].vendor, e.nVendorId) << i;
        EXPECT_EQ(expected[i].product, e.nProductId) << i;
        EXPECT_EQ(expected[i].workType, e.nWorkType) << i;
        EXPECT_EQ(DEVICE_KIND_HID, e.nKind) << i;
        EXPECT_EQ(0, e.nBaudRate) << i;
        EXPECT_EQ(nullptr, e.pDevPath) << i;
        EXPECT_EQ(0, e.nReserved) << i;
    }
    // The address is compared, so FindDeviceEntry must hand back a pointer into the table itself
    // and not a copy of the row.
    EXPECT_EQ(&g_arrDeviceTable[2], FindDeviceEntry(0x1314, 0x11AA));
    EXPECT_EQ(nullptr, FindDeviceEntry(0x1224, 0x1477));
}

// CreateDevice picks the subclass from nKind alone: 1 gives a HID device, 2 a serial one and 3 a
// camera. Any other value, including 0 and negatives, gives null. The three dynamic_casts check
// that exactly the expected type was made, and no other.
TEST(CreateDevice, KindSelectsTheTransport)
{
    enum Made { NONE, HID, SERIAL, CAMERA };
    struct Case { int kind; Made made; };
    const Case cases[] = {{1, HID}, {2, SERIAL}, {3, CAMERA}, {4, NONE}, {0, NONE}, {-1, NONE}};
    for (const Case& c : cases) {
        // DeviceInfo's brace order is product id, vendor id, kind, baud rate, path, work type,
        // reserved, as the field checks in the next test show.
        DeviceInfo info{0x1224, 0x1477, c.kind, 115200, nullptr, 22, 0};
        std::unique_ptr<CDeviceBase> dev(CreateDevice(info));
        EXPECT_EQ(c.made == HID, dynamic_cast<CDeviceHid*>(dev.get()) != nullptr) << "kind " << c.kind;
        EXPECT_EQ(c.made == SERIAL, dynamic_cast<CDeviceCom*>(dev.get()) != nullptr)
            << "kind " << c.kind;
        EXPECT_EQ(c.made == CAMERA, dynamic_cast<CDeviceCam*>(dev.get()) != nullptr)
            << "kind " << c.kind;
        if (c.made == NONE) {
            EXPECT_EQ(nullptr, dev) << "kind " << c.kind;
        }
    }
}

TEST(CreateDevice, CopiesTheRecordAndItsPath)
{
    char path[] = "/devices/usb1/1-1/1-1:1.0";
    DeviceInfo info{0x11AB, 0x1314, 1, 9600, path, 23, 7};
    std::unique_ptr<CDeviceBase> dev(CreateDevice(info));
    ASSERT_NE(nullptr, dev);
    path[1] = 'X';  // the device keeps its own copy
    EXPECT_STREQ("/devices/usb1/1-1/1-1:1.0", dev->m_pDevPath);
    EXPECT_EQ(0x11AB, dev->m_nProductId);
    EXPECT_EQ(0x1314, dev->m_nVendorId);
    EXPECT_EQ(1, dev->m_nKind);
    EXPECT_EQ(9600, dev->m_nBaudRate);
    EXPECT_EQ(23, dev->m_nWorkType);
    EXPECT_EQ(7, dev->m_nReserved);
    // These values are not in DeviceInfo, so they come from construction: a 500 timeout, not ready
    // and m_bHasHand false.
    EXPECT_EQ(500, dev->m_nTimeout);
    EXPECT_FALSE(dev->m_bReady);
    EXPECT_FALSE(dev->m_bHasHand);
}

// Identity rests on the text of the paths alone. An equal path held in another buffer matches,
// while a board with the same ids on another port or interface does not. Each call also prints
// "devInfo.pDevPath:" followed by the other record's path, and the capture checks that line.
TEST(IsSameDevice, ComparesPathsNotIds)
{
    char own[] = "/devices/usb1/1-1/1-1:1.0";
    DeviceInfo info{0x1224, 0x1477, 1, 0, own, 22, 0};
    std::unique_ptr<CDeviceBase> dev(CreateDevice(info));
    ASSERT_NE(nullptr, dev);

    struct Case { const char* path; bool same; };
    const Case cases[] = {
        {"/devices/usb1/1-1/1-1:1.0", true},   // equal text in another string
        {"/devices/usb1/1-2/1-2:1.0", false},  // the identical board next to it
        {"/devices/usb1/1-1/1-1:1.1", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        // copy gives the other record a buffer of its own, so a match can only come from equal
        // text and never from a shared pointer. For a null path, copy stays empty, so the expected
        // printout is the bare prefix.
        std::string copy = c.path ? c.path : "";
        DeviceInfo other{0x1224, 0x1477, 1, 0, c.path ? &copy[0] : nullptr, 22, 0};
        testing::internal::CaptureStdout();
        bool same = dev->IsSameDevice(&other);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.same, same) << copy;
        EXPECT_EQ("devInfo.pDevPath:" + copy + "\n", out);
    }
}

// A device created without a path matches nothing, not even a record whose path is also null.
TEST(IsSameDevice, DeviceWithoutPathMatchesNothing)
{
    DeviceInfo info{0x1224, 0x1477, 1, 0, nullptr, 22, 0};
    std::unique_ptr<CDeviceBase> dev(CreateDevice(info));
    DeviceInfo none{0x1224, 0x1477, 1, 0, nullptr, 22, 0};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dev->IsSameDevice(&none));
    testing::internal::GetCapturedStdout();
}

namespace {

// The smallest device: records what the base behaviours write. The shared
// testkit::FakeDevice overrides ReadRaw and WriteRaw, so the base defaults
// are only seen through a device that leaves them alone.
class RecordingDevice : public CDeviceBase {
public:
    // Overrides only Open, Init, Close, Read and Write, so ReadRaw, WriteRaw, SendFeatureReport
    // and SendStartCommand run as the base defines them.
    explicit RecordingDevice(const DeviceInfo& info) : CDeviceBase(info) {}
    bool Open() override { return true; }
    bool Init() override { return true; }
    void Close() override {}
    int Read(void*, int) override { return 0; }
    int Write(const void* buf, int len) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(buf);
        // assign replaces what was there, so written holds only the most recent Write.
        written.assign(b, b + len);
        return len;
    }
    std::vector<unsigned char> written;
};

} // namespace

// The base versions of ReadRaw, SendFeatureReport and WriteRaw return -1. WriteRaw also prints
// "base.........", and written staying empty shows it does not fall back to Write.
// SendStartCommand does go through Write, with CE and seven zeros and no report header, and
// returns Write's count of 8.
TEST(DeviceBase, DefaultsOfTheOptionalOperations)
{
    DeviceInfo info{0x1224, 0x1477, 1, 0, nullptr, 22, 0};
    RecordingDevice dev(info);
    unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    EXPECT_EQ(-1, dev.ReadRaw(buf, 8));
    EXPECT_EQ(-1, dev.SendFeatureReport(buf, 8));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, dev.WriteRaw(buf, 8));
    EXPECT_EQ("base.........\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(dev.written.empty());

    EXPECT_EQ(8, dev.SendStartCommand());
    EXPECT_EQ((std::vector<unsigned char>{0xCE, 0, 0, 0, 0, 0, 0, 0}), dev.written);
}
