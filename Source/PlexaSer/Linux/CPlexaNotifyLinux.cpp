// The hot-plug thread's udev enumeration and monitor loop, and the matching
// of USB interfaces and video devices against the device table.
#include "CPlexaNotifyLinux.h"

#include "BoardTraits.h"
#include "CPlexaApp.h"

#include <libudev.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// False when either string is null, so a device without an action, for example, never matches one.
bool Equal(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// Parses a 4-digit hexadecimal id; false for anything else.
bool ParseHexId(const char* text, int* out)
{
    char* end = nullptr;
    // strtol only sets errno on overflow, so errno is cleared first; base 16 also accepts a
    // leading 0x, the whole string must be consumed and the value must fit in 16 bits: "1a2b"
    // gives 6699.
    errno = 0;
    long v = std::strtol(text, &end, 16);
    if (end == text || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFF)
        return false;
    *out = static_cast<int>(v);
    return true;
}

void PrintLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

// The wake descriptor is non-blocking and closed on exec; when eventfd fails it is -1 and the
// monitor wakes only on its timeout.
CPlexaNotifyLinux::CPlexaNotifyLinux()
    : m_pUdev(nullptr), m_pUsbDevice(nullptr), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CPlexaNotifyLinux::~CPlexaNotifyLinux()
{
    if (m_pUdev)
        udev_unref(m_pUdev);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void CPlexaNotifyLinux::OnDelete()
{
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        // Adding 1 to the eventfd counter makes it readable, which ends the monitor's select
        // early; a failed write only leaves the timeout to do it.
        ssize_t n = write(m_wakeFd, &one, sizeof one);
        (void)n;
    }
}

wxThread::ExitCode CPlexaNotifyLinux::Entry()
{
    {
        // A context left by an earlier run is released first, and the lock is dropped before
        // enumeration takes its own.
        std::lock_guard<std::recursive_mutex> lock(m_udevMutex);
        if (m_pUdev)
            udev_unref(m_pUdev);
        m_pUdev = udev_new();
    }
    if (!m_pUdev)
        return 0;
    // Listening starts before the boards present are looked at: a board
    // plugged while one of them is being bound (a handshake can take
    // seconds) waits in the monitor's queue instead of being missed.
    udev_monitor* mon = udev_monitor_new_from_netlink(m_pUdev, "udev");
    if (mon)
        udev_monitor_enable_receiving(mon);
    // Without a monitor the boards already present are still bound, but no later event is seen.
    Enumerate("usb");
    Enumerate("video4linux");
    if (mon) {
        MonitorLoop(mon);
        udev_monitor_unref(mon);
    }
    return 0;
}

void CPlexaNotifyLinux::Enumerate(const char* subsystem)
{
    std::lock_guard<std::recursive_mutex> lock(m_udevMutex);
    if (!m_pUdev)
        return;
    udev_enumerate* en = udev_enumerate_new(m_pUdev);
    if (!en)
        return;
    udev_enumerate_add_match_subsystem(en, subsystem);
    // The usb subsystem lists whole devices as well as their interfaces; ProcessDevice keeps only
    // the interfaces.
    udev_enumerate_scan_devices(en);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en))
    {
        udev_device* dev = udev_device_new_from_syspath(m_pUdev, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        bool stop = ProcessDevice(dev, true);
        udev_device_unref(dev);
        if (stop)
            break;
    }
    udev_enumerate_unref(en);
}

void CPlexaNotifyLinux::MonitorLoop(udev_monitor* mon)
{
    const int fd = udev_monitor_get_fd(mon);
    while (!TestDestroy()) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        int maxFd = fd;
        if (m_wakeFd >= 0) {
            FD_SET(m_wakeFd, &fds);
            maxFd = m_wakeFd > fd ? m_wakeFd : fd;
        }
        // One second and 500 microseconds. The timeout lets the loop check TestDestroy even when
        // no event or wake arrives, and tv is set anew on each pass because select may change it.
        timeval tv{1, 500};
        int ret = select(maxFd + 1, &fds, nullptr, nullptr, &tv);
        if (ret < 0) {
            std::perror("select");
            continue;
        }
        // A timeout, or a wake with no udev event, goes back to the TestDestroy check.
        if (ret == 0 || !FD_ISSET(fd, &fds))
            continue;
        // Held through the handling so that Enumerate, called from the main thread, cannot use the
        // udev context at the same time.
        std::lock_guard<std::recursive_mutex> lock(m_udevMutex);
        udev_device* dev = udev_monitor_receive_device(mon);
        if (!dev) {
            wxMilliSleep(1);
            continue;
        }
        ProcessDevice(dev, false);
        udev_device_unref(dev);
    }
}

bool CPlexaNotifyLinux::ProcessDevice(udev_device* device, bool enumerating)
{
    const char* subsystem = udev_device_get_subsystem(device);
    if (!subsystem)
        return false;
    const char* devtype = udev_device_get_devtype(device);
    bool usbInterface = Equal(subsystem, "usb") && Equal(devtype, "usb_interface");
    if (!usbInterface && !Equal(subsystem, "video4linux"))
        return false;
    // The parent belongs to the child device and lives only as long as it does, so it is cleared
    // before returning.
    m_pUsbDevice = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (!m_pUsbDevice)
        return false;

    UsbDevInfo info;
    info.action = udev_device_get_action(device);
    info.nodename = udev_device_get_devnode(device);
    info.devtype = devtype;
    info.subsystem = subsystem;
    info.devPath = udev_device_get_devpath(device);
    info.idProduct = udev_device_get_sysattr_value(m_pUsbDevice, "idProduct");
    info.idVendor = udev_device_get_sysattr_value(m_pUsbDevice, "idVendor");
    info.product = udev_device_get_sysattr_value(m_pUsbDevice, "product");

    // Once a board is bound only removals are acted on; every other device returns true, which
    // also ends an enumeration walk at the next device.
    const bool bound = m_bRun;
    std::printf("m_brun:%dbEnum:%d\n", bound ? 1 : 0, enumerating ? 1 : 0);
    std::fflush(stdout);

    bool result;
    // While unbound, an add event or any enumerated device (which has no action) goes to
    // processAdd, whose true ends the walk; other events are ignored.
    if (bound)
        result = Equal(info.action, "remove") ? processRemove(info) : true;
    else if (Equal(info.action, "add") || enumerating)
        result = processAdd(info);
    else
        result = true;
    m_pUsbDevice = nullptr;
    return result;
}

const char* CPlexaNotifyLinux::DevicePath(const UsbDevInfo& info, const DeviceInfo& entry)
{
    if (entry.nKind != DEVICE_KIND_CAMERA)
        return info.devPath;
    // A camera entry only matches a video node whose USB parent reports the product string USB 2.0
    // Camera.
    if (Equal(info.subsystem, "video4linux") && Equal(info.product, "USB 2.0 Camera"))
        return info.nodename;
    return nullptr;
}

bool CPlexaNotifyLinux::processAdd(const UsbDevInfo& info)
{
    PrintLine("CPlexaNotifyLinux::processAdd------");
    int product, vendor;
    if (!info.idProduct || !info.idVendor)
        return false;
    // Both ids must parse, and a device whose vendor and product pair is not in the table is
    // ignored.
    if (!ParseHexId(info.idProduct, &product) || !ParseHexId(info.idVendor, &vendor))
        return false;
    const DeviceInfo* found = FindEntry(vendor, product);
    if (!found)
        return false;
    // A copy, so the table entry itself is never given a path.
    DeviceInfo entry = *found;
    const BoardTraits* traits = FindBoardTraits(entry.nWorkType);
    if (traits && traits->bNeedsHub) {
        std::printf("**ZQLog**processAdd>>%d\n", entry.nWorkType);
        std::fflush(stdout);
        // A board that needs a hub is only taken when its own USB device has a USB device as its
        // parent.
        if (!udev_device_get_parent_with_subsystem_devtype(m_pUsbDevice, "usb", "usb_device"))
            return false;
    }
    const char* path = DevicePath(info, entry);
    if (!path)
        return false;
    // pDevPath points into this local copy, so it stays valid only for the OnDeviceArrived call.
    std::string copy(path);
    entry.pDevPath = &copy[0];
    bool ok = OnDeviceArrived(&entry);
    if (ok && traits && traits->pfnVariantForProduct) {
        if (int variant = traits->pfnVariantForProduct(product))
            wxGetApp().SetBoardVariant(variant);
    }
    return ok;
}

bool CPlexaNotifyLinux::processRemove(const UsbDevInfo& info)
{
    PrintLine("CPlexaNotifyLinux::processRemove----");
    const char* path;
    // Makes the same choice as at arrival: a camera was bound by its video node, other boards by
    // their device path.
    if (info.nodename && Equal(info.subsystem, "video4linux")) {
        PrintLine("pDevInfo->nodename----------");
        path = info.nodename;
    } else if (info.devPath) {
        PrintLine("pDevInfo->devPath----------");
        path = info.devPath;
    } else {
        return false;
    }
    std::string copy(path);
    // Only the path is filled in; every other field is zero.
    DeviceInfo removed{0, 0, 0, 0, &copy[0], 0, 0};
    return DestroyDeviceWork(&removed);
}
