/*
 * Builds a umockdev testbed's sysfs and udev entries for virtual boards and binds each board's
 * usbfs node to its ioctl handler. Plug adds a bus's root hub on first use and gives each board
 * the bus's next port and address. It then writes one device record and one record per interface,
 * attaches the board and optionally sends "add" uevents. Unplug marks the board dead before
 * sending "remove" events, interfaces first; entries stay until RemoveEntries. m_boards owns the
 * boards, which are detached before the testbed is released.
 */
#include "VirtualUsb.h"

#include "UsbDescriptors.h"

#include <umockdev.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vusb {

namespace {

// Used both to detect the already mapped preload library and as the LD_PRELOAD entry for children.
const char* const kPreloadLibrary = "libumockdev-preload.so.0";

// Four lowercase hex digits of the low 16 bits, e.g. 0x1d6b gives "1d6b". Hex2 keeps the low byte,
// and Dec3 zero-pads decimals as in /dev/bus/usb paths (bus 1 gives "001").
std::string Hex4(int value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", value & 0xFFFF);
    return text;
}

std::string Dec3(int value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%03d", value);
    return text;
}

std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02x", value & 0xFF);
    return text;
}

// umockdev record lines: P is the sysfs path without "/sys", N the node below /dev, E udev
// properties, A attributes, H a binary attribute in hex. Bus 1, address 2 gives "N:
// bus/usb/001/002". The descriptors attribute is the device descriptor followed by the
// configuration descriptor.
std::string DeviceRecord(const VirtualBoard& b)
{
    const BoardType& t = b.Type();
    std::string product = Hex4(t.vendorId).substr(0) + "/" + Hex4(t.productId) + "/" +
                          Hex4(t.bcdDevice);
    Bytes desc = DeviceDescriptor(t);
    Bytes conf = ConfigDescriptor(t);
    desc.insert(desc.end(), conf.begin(), conf.end());
    return "P: " + b.SysPath().substr(4) + "\n" +
           "N: bus/usb/" + Dec3(b.Bus()) + "/" + Dec3(b.Address()) + "\n" +
           "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
           "E: DEVNAME=" + b.DevNode() + "\n" +
           "E: PRODUCT=" + product + "\n" +
           "E: BUSNUM=" + Dec3(b.Bus()) + "\nE: DEVNUM=" + Dec3(b.Address()) + "\n" +
           "A: idVendor=" + Hex4(t.vendorId) + "\n" +
           "A: idProduct=" + Hex4(t.productId) + "\n" +
           "A: bcdDevice=" + Hex4(t.bcdDevice) + "\n" +
           "A: busnum=" + std::to_string(b.Bus()) + "\n" +
           "A: devnum=" + std::to_string(b.Address()) + "\n" +
           "A: devpath=" + std::to_string(b.Port()) + "\n" +
           "A: bConfigurationValue=1\nA: bNumConfigurations=1\n" +
           "A: bNumInterfaces=" + std::to_string(t.interfaces.size()) + "\n" +
           "A: speed=12\n" +
           "A: manufacturer=" + t.manufacturer + "\n" +
           "A: product=" + t.product + "\n" +
           "A: serial=" + t.serial + "\n" +
           "H: descriptors=" + Hex(desc) + "\n";
}

// INTERFACE lists class/subclass/protocol in decimal, e.g. "3/0/0", while the attributes use two
// hex digits.
std::string InterfaceRecord(const VirtualBoard& b, size_t n)
{
    const BoardType& t = b.Type();
    const InterfaceSpec& intf = t.interfaces[n];
    return "P: " + b.InterfaceDevPath((int)n) + "\n" +
           "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n" +
           "E: PRODUCT=" + Hex4(t.vendorId) + "/" + Hex4(t.productId) + "/" +
           Hex4(t.bcdDevice) + "\n" +
           "E: INTERFACE=" + std::to_string(intf.cls) + "/" + std::to_string(intf.subclass) +
           "/" + std::to_string(intf.protocol) + "\n" +
           "A: bInterfaceNumber=" + Hex2(intf.number) + "\n" +
           "A: bAlternateSetting=00\n" +
           "A: bInterfaceClass=" + Hex2(intf.cls) + "\n" +
           "A: bNumEndpoints=" + Hex2((int)intf.endpoints.size()) + "\n";
}

} // namespace

// RTLD_NOLOAD only finds a library already mapped and never loads one. The handle is closed to
// drop the reference the check took.
bool VirtualUsb::Available()
{
    if (umockdev_in_mock_environment())
        return true;
    // Linked in rather than preloaded: the library is already mapped.
    void* preload = dlopen(kPreloadLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (preload)
        dlclose(preload);
    return preload != nullptr;
}

// Prepends unless already present: "libfoo.so" becomes "libumockdev-preload.so.0:libfoo.so".
void VirtualUsb::ExportToChildren()
{
    const char* current = std::getenv("LD_PRELOAD");
    std::string value = current ? current : "";
    if (value.find("libumockdev-preload") != std::string::npos)
        return;
    value = value.empty() ? kPreloadLibrary : std::string(kPreloadLibrary) + ":" + value;
    setenv("LD_PRELOAD", value.c_str(), 1);
}

VirtualUsb::VirtualUsb() : m_pTestbed(nullptr)
{
    if (!Available())
        throw std::runtime_error("virtual USB needs umockdev's preload library "
                                 "(link umockdev-preload or run under umockdev-wrapper)");
    m_pTestbed = umockdev_testbed_new();
}

// Handlers leave the testbed before it is released, and the boards free their URB references
// first.
VirtualUsb::~VirtualUsb()
{
    for (auto& board : m_boards)
        board->Detach(m_pTestbed);
    m_boards.clear();
    g_object_unref(m_pTestbed);
}

std::string VirtualUsb::RootDir() const
{
    gchar* dir = umockdev_testbed_get_root_dir(m_pTestbed);
    std::string result = dir ? dir : "";
    g_free(dir);
    return result;
}

bool VirtualUsb::AddRecord(const std::string& record)
{
    GError* error = nullptr;
    if (umockdev_testbed_add_from_string(m_pTestbed, record.c_str(), &error))
        return true;
    g_printerr("virtual usb: %s\n", error ? error->message : "cannot add device");
    g_clear_error(&error);
    return false;
}

// The root hub takes device number 001 on its bus. bcdDevice is 0x600 plus the bus number, so bus
// 1 gives "0601".
void VirtualUsb::AddRootHub(int bus)
{
    std::string num = std::to_string(bus);
    AddRecord("P: /devices/usb" + num + "\n" +
              "N: bus/usb/" + Dec3(bus) + "/001\n" +
              "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
              "E: DEVNAME=/dev/bus/usb/" + Dec3(bus) + "/001\n" +
              "E: PRODUCT=1d6b/2/" + Hex4(0x600 + bus) + "\n" +
              "E: BUSNUM=" + Dec3(bus) + "\nE: DEVNUM=001\n" +
              "A: idVendor=1d6b\nA: idProduct=0002\n" +
              "A: busnum=" + num + "\nA: devnum=1\n" +
              "A: bConfigurationValue=1\nA: speed=480\n" +
              "A: product=Virtual root hub\n" +
              "H: descriptors=" + Hex(RootHubDescriptors(bus)) + "\n");
}

// The first board on a bus gets port 1 and address 2, after the root hub's 001. The returned
// reference stays valid because m_boards holds it by unique_ptr. Failures of AddRecord and Attach
// are not checked.
VirtualBoard& VirtualUsb::Plug(const BoardType& type, const PlugOptions& options)
{
    if (!m_buses.count(options.bus))
        AddRootHub(options.bus);
    BusState& bus = m_buses[options.bus];
    m_boards.push_back(std::make_unique<VirtualBoard>(type, options.bus, bus.nextPort++,
                                                      bus.nextAddress++));
    VirtualBoard& board = *m_boards.back();
    AddRecord(DeviceRecord(board));
    for (size_t n = 0; n < type.interfaces.size(); ++n)
        AddRecord(InterfaceRecord(board, n));
    board.Attach(m_pTestbed);
    if (options.announce) {
        umockdev_testbed_uevent(m_pTestbed, board.SysPath().c_str(), "add");
        for (size_t n = 0; n < type.interfaces.size(); ++n)
            umockdev_testbed_uevent(m_pTestbed, board.InterfaceSysPath((int)n).c_str(), "add");
    }
    return board;
}

// Transfers fail before the program sees the "remove" events.
void VirtualUsb::Unplug(VirtualBoard& board)
{
    board.MarkUnplugged();
    for (size_t n = board.Type().interfaces.size(); n-- > 0;)
        umockdev_testbed_uevent(m_pTestbed, board.InterfaceSysPath((int)n).c_str(), "remove");
    umockdev_testbed_uevent(m_pTestbed, board.SysPath().c_str(), "remove");
}

// Children are removed before their parent device.
void VirtualUsb::RemoveEntries(VirtualBoard& board)
{
    for (size_t n = board.Type().interfaces.size(); n-- > 0;)
        umockdev_testbed_remove_device(m_pTestbed, board.InterfaceSysPath((int)n).c_str());
    umockdev_testbed_remove_device(m_pTestbed, board.SysPath().c_str());
}

} // namespace vusb
