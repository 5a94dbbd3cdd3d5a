// The udev records of a virtual USB camera and its plug and unplug events.
#include "UsbCamera.h"

#include <umockdev.h>

#include <cstdio>

namespace vcam {

namespace {

std::string Hex4(int v)
{
    char text[8];
    // Keeps the low 16 bits as four lowercase hex digits; 0x0c45 gives "0c45".
    std::snprintf(text, sizeof text, "%04x", v & 0xFFFF);
    return text;
}

} // namespace

UsbCamera::UsbCamera(UMockdevTestbed* testbed, const UsbCameraIds& ids)
    : m_pTestbed(testbed), m_ids(ids)
{
}

std::string UsbCamera::DeviceSysPath() const
{
    const std::string bus = std::to_string(m_ids.bus);
    // Bus 9 gives /sys/devices/usb9/9-1.
    return "/sys/devices/usb" + bus + "/" + bus + "-1";
}

std::string UsbCamera::InterfaceSysPath() const
{
    const std::string bus = std::to_string(m_ids.bus);
    // Bus 9 gives /sys/devices/usb9/9-1/9-1:1.0.
    return DeviceSysPath() + "/" + bus + "-1:1.0";
}

std::string UsbCamera::VideoSysPath() const
{
    return InterfaceSysPath() + "/video4linux/video" + std::to_string(m_ids.video);
}

std::string UsbCamera::Node() const
{
    return "/dev/video" + std::to_string(m_ids.video);
}

bool UsbCamera::Add(const std::string& record)
{
    GError* error = nullptr;
    if (umockdev_testbed_add_from_string(m_pTestbed, record.c_str(), &error))
        return true;
    // On failure the message is printed and the GError freed, and false stops the chain in Plug.
    std::fprintf(stderr, "usb camera: %s\n", error ? error->message : "cannot add device");
    g_clear_error(&error);
    return false;
}

bool UsbCamera::Plug()
{
    if (!m_bAdded) {
        // The USB devices carry no bus address, so libusb leaves them alone.
        const std::string video = "video" + std::to_string(m_ids.video);
        // substr(4) drops the leading "/sys" from each path, and the first record is the parent
        // directory, /devices/usbN, as the root hub. Records are added parent first, and && stops
        // at the first failure, so m_bAdded stays false and the next Plug tries again.
        m_bAdded =
            Add("P: " + DeviceSysPath().substr(4, DeviceSysPath().rfind('/') - 4) + "\n" +
                "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                "A: idVendor=1d6b\nA: idProduct=0002\nA: product=Virtual root hub\n") &&
            Add("P: " + DeviceSysPath().substr(4) + "\n" +
                "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
                "A: idVendor=" + Hex4(m_ids.vendorId) + "\n" +
                "A: idProduct=" + Hex4(m_ids.productId) + "\n" +
                "A: product=" + m_ids.product + "\n") &&
            Add("P: " + InterfaceSysPath().substr(4) + "\n" +
                "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
                "A: bInterfaceNumber=00\nA: bInterfaceClass=0e\n") &&
            Add("P: " + VideoSysPath().substr(4) + "\n" +
                "N: " + video + "\n" +
                "E: SUBSYSTEM=video4linux\nE: DEVNAME=" + Node() + "\n" +
                "E: MAJOR=81\nE: MINOR=" + std::to_string(m_ids.video) + "\n" +
                "A: dev=81:" + std::to_string(m_ids.video) + "\n" +
                "A: name=" + m_ids.product + "\n");
        if (!m_bAdded)
            return false;
    }
    // "add" events go out on every Plug, even after the first, parent before child.
    umockdev_testbed_uevent(m_pTestbed, DeviceSysPath().c_str(), "add");
    umockdev_testbed_uevent(m_pTestbed, InterfaceSysPath().c_str(), "add");
    umockdev_testbed_uevent(m_pTestbed, VideoSysPath().c_str(), "add");
    return true;
}

void UsbCamera::Unplug()
{
    // Child goes before parent.
    umockdev_testbed_uevent(m_pTestbed, VideoSysPath().c_str(), "remove");
    umockdev_testbed_uevent(m_pTestbed, InterfaceSysPath().c_str(), "remove");
    umockdev_testbed_uevent(m_pTestbed, DeviceSysPath().c_str(), "remove");
}

std::string CameraPreloadLibrary()
{
    // The path is fixed when the library is built.
    return SLATEWICK_VCAM_PRELOAD;
}

} // namespace vcam
