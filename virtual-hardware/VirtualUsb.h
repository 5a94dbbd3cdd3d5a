// A virtual USB bus on top of umockdev: boards plugged in and out as udev
// and libusb see them. The process (or its parent) must run with umockdev's
// preload library; child processes inherit the fake devices.
#ifndef SLATEWICK_VUSB_VIRTUALUSB_H
#define SLATEWICK_VUSB_VIRTUALUSB_H

#include "BoardType.h"
#include "VirtualBoard.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vusb {

struct PlugOptions {
    int bus = 1;
    // Send udev "add" events. Boards plugged before the program under test
    // starts need none: enumeration finds them.
    bool announce = true;
};

class VirtualUsb {
public:
    VirtualUsb();
    ~VirtualUsb();
    VirtualUsb(const VirtualUsb&) = delete;
    VirtualUsb& operator=(const VirtualUsb&) = delete;

    // Whether umockdev's preload library is active in this process.
    static bool Available();
    // Puts umockdev's preload library into LD_PRELOAD so that programs this
    // process starts see the same boards (UMOCKDEV_DIR is set by the bus).
    static void ExportToChildren();

    // Adds the board (a usb_device below the bus's root hub, with one
    // usb_interface child per interface) and its usbfs node.
    VirtualBoard& Plug(const BoardType& type, const PlugOptions& options = PlugOptions());
    // Sends udev "remove" events (interfaces first, then the device); the
    // board's pending and later transfers fail with ENODEV. The sysfs
    // entries stay until RemoveEntries or the bus goes, since the program
    // under test still reads them while it handles the event.
    void Unplug(VirtualBoard& board);
    // Deletes an unplugged board's sysfs entries.
    void RemoveEntries(VirtualBoard& board);

    const std::vector<std::unique_ptr<VirtualBoard>>& Boards() const { return m_boards; }
    // The testbed's root directory (UMOCKDEV_DIR of a process started later).
    std::string RootDir() const;
    UMockdevTestbed* Testbed() const { return m_pTestbed; }

private:
    struct BusState {
        int nextPort = 1;
        int nextAddress = 2;
    };
    void AddRootHub(int bus);
    bool AddRecord(const std::string& record);

    UMockdevTestbed* m_pTestbed;
    std::map<int, BusState> m_buses;
    std::vector<std::unique_ptr<VirtualBoard>> m_boards;
};

} // namespace vusb

#endif
