// slatewick-udev-rules: prints udev rules that give the user at the seat
// (uaccess) the boards the driver serves, so it runs without root.
//
//   slatewick-udev-rules                  the boards of the built-in table
//   slatewick-udev-rules --devices FILE   the boards FILE adds (devices.conf)
//
// Each board gets its USB device node (libusb, hidapi's libusb backend and
// serial bridges open it), its hidraw node for a HID board, and its video
// node for a camera board. A line of FILE the driver would skip is reported
// on standard error the way the driver reports it, and gets no rule.
#include "DeviceInfo.h"
#include "DeviceTableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintRules(const DeviceInfo& e)
{
    char ids[96];
    std::snprintf(ids, sizeof ids, "ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\"", e.nVendorId,
                  e.nProductId);
    char parentIds[96];
    std::snprintf(parentIds, sizeof parentIds, "ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\"",
                  e.nVendorId, e.nProductId);
    std::printf("# %04x:%04x, work type %d\n", e.nVendorId, e.nProductId, e.nWorkType);
    std::printf("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", %s, TAG+=\"uaccess\"\n", ids);
    if (e.nKind == DEVICE_KIND_HID)
        std::printf("SUBSYSTEM==\"hidraw\", %s, TAG+=\"uaccess\"\n", parentIds);
    if (e.nKind == DEVICE_KIND_CAMERA)
        std::printf("SUBSYSTEM==\"video4linux\", %s, TAG+=\"uaccess\"\n", parentIds);
}

int Usage()
{
    std::fprintf(stderr, "usage: slatewick-udev-rules [--devices FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* devicesFile = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--devices") == 0)
        devicesFile = argv[2];
    else if (argc != 1)
        return Usage();

    std::vector<DeviceInfo> table(g_arrDeviceTable, g_arrDeviceTable + g_nDeviceTableSize);
    size_t first = 0;
    std::printf("# Slatewick: the user at the seat (uaccess) may open these boards.\n");
    if (devicesFile) {
        std::vector<std::string> messages;
        FILE* probe = std::fopen(devicesFile, "r");
        if (!probe) {
            std::fprintf(stderr, "slatewick-udev-rules: cannot read %s: %s\n", devicesFile,
                         std::strerror(errno));
            return 1;
        }
        std::fclose(probe);
        LoadDeviceTableFile(devicesFile, table, messages);
        std::fflush(stdout);
        for (const std::string& m : messages)
            std::fprintf(stderr, "%s\n", m.c_str());
        first = g_nDeviceTableSize;
        std::printf("# Made by slatewick-udev-rules from %s.\n", devicesFile);
    } else {
        std::printf("# The boards of the driver's built-in table.\n");
    }
    for (size_t i = first; i < table.size(); ++i)
        PrintRules(table[i]);
    return 0;
}
