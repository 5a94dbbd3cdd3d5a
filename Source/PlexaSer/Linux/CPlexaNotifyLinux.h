// The hot-plug thread over libudev: walks the USB and video devices present
// at start, then follows the kernel's device events, binding a supported
// board when it appears and unbinding it when it goes.
#ifndef SLATEWICK_CPLEXANOTIFYLINUX_H
#define SLATEWICK_CPLEXANOTIFYLINUX_H

#include "CPlexaNotifyBase.h"

#include <mutex>

struct udev;
struct udev_device;
struct udev_monitor;

// What the hot-plug thread needs of one udev device. The strings belong to
// the udev device (and its parent) being processed and stay valid while it
// is; each is null when udev gives none.
struct UsbDevInfo {
    const char* subsystem; // "usb" or "video4linux"
    const char* devtype;   // "usb_interface" for USB interfaces
    const char* nodename;  // device node, e.g. a video node
    const char* action;    // "add", "remove", ...; null while enumerating
    const char* idProduct; // of the parent USB device, 4 hex digits
    const char* idVendor;  // of the parent USB device, 4 hex digits
    const char* product;   // product string of the parent USB device
    const char* devPath;   // udev device path
};

class CPlexaNotifyLinux : public CPlexaNotifyBase {
public:
    CPlexaNotifyLinux();
    ~CPlexaNotifyLinux() override;

    ExitCode Entry() override;
    void Enumerate(const char* subsystem) override;

    // Handles one device; during enumeration true ends the walk.
    bool ProcessDevice(udev_device* device, bool enumerating);

    udev* m_pUdev;
    udev_device* m_pUsbDevice;

protected:
    void OnDelete() override;

private:
    void MonitorLoop(udev_monitor* mon);
    bool processAdd(const UsbDevInfo& info);
    bool processRemove(const UsbDevInfo& info);
    // The path of a matched device: the device node of a camera, else the
    // udev device path; null when a camera entry matched no camera node.
    static const char* DevicePath(const UsbDevInfo& info, const DeviceInfo& entry);

    // Serialises the use of the udev context between the thread and
    // Enumerate calls from the main thread.
    std::recursive_mutex m_udevMutex;
    // Written by OnDelete to end the monitor's wait at once.
    int m_wakeFd;
};

#endif
