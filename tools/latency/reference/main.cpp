// slatewick-latency-reference: the least a program can do to follow a
// Zorvik-format board with the X pointer, to measure the driver against.
//
//   slatewick-latency-reference VENDOR PRODUCT     (hex ids, e.g. 1477 1224)
//
// It opens the board through hidapi-libusb, reads its 64-byte reports and,
// for each report whose first contact is touching, moves the X pointer to the
// contact scaled linearly from 32768 board units to the screen
// (XTestFakeMotionEvent + XFlush). No calibration, no smoothing, no buttons,
// no console output. Without the board it waits for a USB "add" event on a
// udev monitor (no polling), then tries again.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <hidapi.h>
#include <libudev.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>

namespace {

const int kBoardUnits = 32768;
const int kReportLength = 64;

// Blocks until the USB bus announces a new device.
void WaitForUsbAdd(udev_monitor* monitor)
{
    pollfd pfd = {udev_monitor_get_fd(monitor), POLLIN, 0};
    while (poll(&pfd, 1, -1) > 0) {
        udev_device* dev = udev_monitor_receive_device(monitor);
        if (!dev)
            continue;
        const char* action = udev_device_get_action(dev);
        const bool added = action && action[0] == 'a';
        udev_device_unref(dev);
        if (added)
            return;
    }
}

hid_device* OpenBoard(unsigned short vendor, unsigned short product)
{
    udev* u = udev_new();
    udev_monitor* monitor = udev_monitor_new_from_netlink(u, "udev");
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_interface");
    udev_monitor_enable_receiving(monitor);
    hid_device* dev = hid_open(vendor, product, nullptr);
    while (!dev) {
        std::fprintf(stderr, "no board %04x:%04x yet, waiting for one\n", vendor, product);
        WaitForUsbAdd(monitor);
        dev = hid_open(vendor, product, nullptr);
    }
    udev_monitor_unref(monitor);
    udev_unref(u);
    return dev;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VENDOR PRODUCT (hex)\n", argv[0]);
        return 2;
    }
    const unsigned short vendor = (unsigned short)std::strtoul(argv[1], nullptr, 16);
    const unsigned short product = (unsigned short)std::strtoul(argv[2], nullptr, 16);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const long width = DisplayWidth(display, screen);
    const long height = DisplayHeight(display, screen);
    if (hid_init() != 0)
        return 1;
    for (;;) {
        hid_device* dev = OpenBoard(vendor, product);
        unsigned char report[kReportLength];
        int n;
        while ((n = hid_read(dev, report, sizeof report)) >= 0) {
            // Report id, then the first contact: status, number, x, y.
            if (n < 7 || report[1] == 0)
                continue;
            const long x = report[3] | report[4] << 8;
            const long y = report[5] | report[6] << 8;
            XTestFakeMotionEvent(display, screen, (int)(x * width / kBoardUnits),
                                 (int)(y * height / kBoardUnits), 0);
            XFlush(display);
        }
        hid_close(dev);
    }
}
