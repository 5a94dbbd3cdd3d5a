// Listing vendor-specific interfaces and opening bridges by ids and by path.
#include "BridgeFixture.h"

#include "BoardTypes.h"

#include <algorithm>
#include <tuple>

namespace {

// One listed interface; ordering by path alone is enough to sort the expected and the listed
// entries the same way, while equality compares every field.
struct Entry {
    std::string path;
    unsigned vendor;
    unsigned product;
    unsigned release;
    int interfaceNumber;
    bool operator<(const Entry& o) const { return path < o.path; }
    bool operator==(const Entry& o) const
    {
        return std::tie(path, vendor, product, release, interfaceNumber) ==
               std::tie(o.path, o.vendor, o.product, o.release, o.interfaceNumber);
    }
};

// gtest calls this to print an Entry in a failure message, with the ids in hex.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.path << " " << std::hex << e.vendor << ":" << e.product << " rel " << e.release
        << " if " << e.interfaceNumber;
}

// The list as sorted entries; every entry's serial number must be null.
std::vector<Entry> Listed(unsigned short vendor, unsigned short product)
{
    std::vector<Entry> entries;
    // Both ids 0 list every vendor-specific interface, while one id 0 next to a set one lists
    // nothing, as the first test's cases expect.
    cp210x_device_info* list = cp210x_enumerate(vendor, product);
    for (cp210x_device_info* e = list; e; e = e->next) {
        EXPECT_EQ(nullptr, e->serial_number);
        entries.push_back({e->path, e->vendor_id, e->product_id, e->release_number,
                           e->interface_number});
    }
    // The paths were copied into std::string, so the list can be freed before the entries are
    // used.
    cp210x_free_enumeration(list);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A device that is no bridge: a HID interface 0 and a vendor-specific
// interface 1 with one bulk IN endpoint.
vusb::BoardType VendorGadget()
{
    vusb::BoardType t;
    t.name = "gadget";
    t.vendorId = 0x1234;
    t.productId = 0x5678;
    t.bcdDevice = 0x0042;
    // Only interface 1 should be listed; interface 0 is the HID one and must be skipped.
    t.interfaces = {
        {0, 3, 0, 0, vusb::VendorReportDescriptor(1, 2, 8), {{0x81, vusb::EP_INTERRUPT, 16, 1}}},
        {1, 0xFF, 0, 0, {}, {{0x82, vusb::EP_BULK, 64, 0}}},
    };
    return t;
}

const vusb::BoardType& Gadget()
{
    // Built once and kept for the whole run, so the reference passed to PlugBoard stays valid in
    // every test.
    static const vusb::BoardType type = VendorGadget();
    return type;
}

const vusb::BoardType& SecondBridge()
{
    static const vusb::BoardType type = vusb::MakeCp210xBoardType(0x10C4, 0xEA70, true, 0x0213);
    return type;
}

} // namespace

class Cp210xEnumerate : public BridgeFixture {
protected:
    // Every board goes on the bus before any libkadmo call, since libusb's scan is kept until
    // TearDown's cp210x_exit.
    void PlugAll()
    {
        m_first = &PlugBridge().Board();
        m_second = &PlugBridge(SecondBridge()).Board();
        m_gadget = &PlugBoard(Gadget());
        PlugBoard(vusb::Board("zorvik"));  // HID only: never listed
    }
    // Expected entries: each path is built from the board the fixture actually got, and the gadget
    // is listed at interface 1.
    Entry First() const { return {KadmoPath(*m_first), 0x10C4, 0xEA60, 0x0100, 0}; }
    Entry Second() const { return {KadmoPath(*m_second), 0x10C4, 0xEA70, 0x0213, 0}; }
    Entry GadgetVendor() const { return {KadmoPath(*m_gadget, 1), 0x1234, 0x5678, 0x0042, 1}; }

    vusb::VirtualBoard* m_first = nullptr;
    vusb::VirtualBoard* m_second = nullptr;
    vusb::VirtualBoard* m_gadget = nullptr;
};

TEST_F(Cp210xEnumerate, ListsEveryVendorSpecificInterfaceAndFiltersByBothIds)
{
    PlugAll();
    std::vector<Entry> all{First(), Second(), GadgetVendor()};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, Listed(0, 0));

    struct Case { unsigned short vendor, product; std::vector<Entry> expected; };
    const Case cases[] = {
        {0x10C4, 0xEA70, {Second()}},
        {0x1234, 0x5678, {GadgetVendor()}},
        {0x10C4, 0, {}},       // one id alone filters everything out
        {0, 0xEA60, {}},
        {0x1477, 0x1224, {}},  // a HID board has no vendor-specific interface
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Listed(c.vendor, c.product))
            << std::hex << c.vendor << ":" << c.product;
}

TEST_F(Cp210xEnumerate, PathHasBusAddressAndInterfaceInHex)
{
    PlugAll();
    char expected[32];
    // Only the address comes from the board: the bus is expected as 0001 and the interface as 01.
    std::snprintf(expected, sizeof(expected), "0001:%04x:01", m_gadget->Address());
    std::vector<Entry> listed = Listed(0x1234, 0x5678);
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(expected, listed[0].path);
}

TEST_F(Cp210xEnumerate, OpenByIdsClaimsTheMatchingBridgeOnly)
{
    PlugAll();
    // A null serial number matches any interface with these ids, and only the second bridge has
    // them.
    cp210x_device* dev = cp210x_open(0x10C4, 0xEA70, nullptr);
    ASSERT_NE(nullptr, dev);
    EXPECT_TRUE(m_second->IsClaimed());
    EXPECT_FALSE(m_first->IsClaimed());
    cp210x_close(dev);
    EXPECT_FALSE(m_second->IsClaimed());

    // No plugged board has product 0xEAFF.
    EXPECT_EQ(nullptr, cp210x_open(0x10C4, 0xEAFF, nullptr));
    // Listed interfaces carry no serial number, so none matches one.
    EXPECT_EQ(nullptr, cp210x_open(0x10C4, 0xEA60, L"0001"));
    EXPECT_FALSE(m_first->IsClaimed());
}

TEST_F(Cp210xEnumerate, OpenPathTakesOnlyAVendorSpecificInterfaceThatExists)
{
    PlugAll();
    // The gadget's interface 0 exists but is not vendor-specific, so opening its path fails.
    EXPECT_EQ(nullptr, cp210x_open_path(KadmoPath(*m_gadget, 0).c_str()));  // HID interface
    EXPECT_EQ(nullptr, cp210x_open_path("0001:00ff:00"));
    EXPECT_EQ(nullptr, cp210x_open_path(nullptr));
    cp210x_device* dev = cp210x_open_path(KadmoPath(*m_gadget, 1).c_str());
    ASSERT_NE(nullptr, dev);
    EXPECT_TRUE(m_gadget->IsClaimed());
    cp210x_close(dev);
    EXPECT_FALSE(m_gadget->IsClaimed());
    // A null handle is expected to be ignored by close.
    cp210x_close(nullptr);
}
