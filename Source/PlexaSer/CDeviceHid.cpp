// HID boards over hidapi's libusb backend. Every Write carries a 2-byte
// report header; Read takes the same two bytes off the board's reports.
#include "CDeviceHid.h"

#include "BoardTraits.h"

#include <hidapi/hidapi.h>
#include <libudev.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void PrintLine(const char* fmt, int value)
{
    std::printf(fmt, value);
    std::fflush(stdout);
}

// Reads an integer sysfs attribute in the given base; -1 when missing.
long ReadAttr(udev_device* dev, const char* name, int base)
{
    const char* text = udev_device_get_sysattr_value(dev, name);
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    long value = std::strtol(text, &end, base);
    return end == text ? -1 : value;
}

// The port chain of a usb_device ("1", "1.4"): its devpath attribute, or
// the part of its name after "<bus>-".
std::string PortChain(udev_device* usb)
{
    const char* devpath = udev_device_get_sysattr_value(usb, "devpath");
    if (devpath && *devpath)
        return devpath;
    const char* name = udev_device_get_sysname(usb);
    const char* dash = name ? std::strchr(name, '-') : nullptr;
    return dash && dash[1] ? dash + 1 : std::string();
}

// The sysfs entry of a device path ("/devices/..."), which goes when the
// device is unplugged.
std::string SysPath(const char* devPath)
{
    std::string sysPath = devPath;
    if (sysPath.compare(0, 5, "/sys/") != 0)
        sysPath = "/sys" + sysPath;
    return sysPath;
}

} // namespace

CDeviceHid::CDeviceHid(const DeviceInfo& info)
    : CDeviceBase(info), m_hDevice(nullptr), m_nReportHeader(0)
{
}

CDeviceHid::~CDeviceHid() = default;

// hidapi-libusb names an interface "<bus>-<ports>:<config>.<interface>"
// (decimal), the way sysfs names it.
std::string CDeviceHid::HidPathForDevPath(const char* devPath)
{
    if (!devPath || !*devPath)
        return std::string();
    const std::string sysPath = SysPath(devPath);
    std::string result;
    udev* ctx = udev_new();
    if (!ctx)
        return result;
    udev_device* intf = udev_device_new_from_syspath(ctx, sysPath.c_str());
    udev_device* usb = intf ? udev_device_get_parent_with_subsystem_devtype(intf, "usb", "usb_device")
                            : nullptr;
    if (usb) {
        long number = ReadAttr(intf, "bInterfaceNumber", 16);
        long bus = ReadAttr(usb, "busnum", 10);
        long config = ReadAttr(usb, "bConfigurationValue", 10);
        std::string ports = PortChain(usb);
        if (number >= 0 && bus >= 0 && !ports.empty()) {
            char path[96];
            std::snprintf(path, sizeof(path), "%ld-%s:%ld.%ld", bus, ports.c_str(),
                          config > 0 ? config : 1, number);
            result = path;
        }
    }
    if (intf)
        udev_device_unref(intf);
    udev_unref(ctx);
    return result;
}

std::string CDeviceHid::HidSiblingPath(const std::string& hidPath, int vendorId, int productId)
{
    // The device part of "<bus>-<ports>:<config>.<interface>" with its colon.
    const size_t colon = hidPath.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    const std::string device = hidPath.substr(0, colon + 1);
    std::string result;
    hid_device_info* list =
        hid_enumerate((unsigned short)vendorId, (unsigned short)productId);
    for (hid_device_info* it = list; it; it = it->next) {
        if (it->path && hidPath != it->path && std::strncmp(it->path, device.c_str(), device.size()) == 0) {
            result = it->path;
            break;
        }
    }
    hid_free_enumeration(list);
    return result;
}

bool CDeviceHid::IsGone(const char* devPath)
{
    return devPath && *devPath && access(SysPath(devPath).c_str(), F_OK) != 0;
}

bool CDeviceHid::Open()
{
    if (m_hDevice)
        return true;
    hid_init();
    std::string path = HidPathForDevPath(m_pDevPath);
    if (!path.empty()) {
        m_hDevice = hid_open_path(path.c_str());
        // A composite board whose matched interface is not the HID one:
        // its HID interface of the same device.
        if (!m_hDevice) {
            std::string sibling = HidSiblingPath(path, m_nVendorId, m_nProductId);
            if (!sibling.empty())
                m_hDevice = hid_open_path(sibling.c_str());
        }
    } else if (!IsGone(m_pDevPath))
        m_hDevice = hid_open((unsigned short)m_nVendorId, (unsigned short)m_nProductId, nullptr);
    if (!m_hDevice)
        wxLogError("open hid device failed!");
    else
        PrintLine("open hid %x successfully!\n", m_nProductId);
    PrintLine("**Quendor**Open CDeviceHid>>%d\n", m_hDevice ? 1 : 0);
    return m_hDevice != nullptr;
}

bool CDeviceHid::Init()
{
    m_bReady = true;
    // Boards without a header of their own keep 0, their value after
    // construction: they use the raw operations, or reach their work type
    // through a placeholder whose header is set before detection.
    const BoardTraits* traits = FindBoardTraits(m_nWorkType);
    if (traits && traits->nReportHeader)
        m_nReportHeader = traits->nReportHeader;
    return true;
}

void CDeviceHid::Close()
{
    m_bReady = false;
    if (!m_hDevice)
        return;
    hid_close(m_hDevice);
    m_hDevice = nullptr;
    std::printf("[Server]close hid successfully!\n");
    std::fflush(stdout);
}

int CDeviceHid::Read(void* buf, int len)
{
    if (!IsUsable() || !buf || len < 0 || len > kMaxPayload)
        return -1;
    unsigned char frame[kFrameSize] = {0};
    int n = hid_read_timeout(m_hDevice, frame, len + kHeaderSize, m_nTimeout);
    if (n <= len + 1)
        return n < 0 ? -1 : n;
    std::memcpy(buf, frame + kHeaderSize, len);
    return len;
}

// The frame lives on the stack: no buffer is shared between devices or threads.
int CDeviceHid::Write(const void* buf, int len)
{
    if (!IsUsable() || !buf || len < 0 || len > kMaxPayload)
        return -1;
    unsigned char frame[kFrameSize] = {0};
    frame[0] = (unsigned char)(m_nReportHeader & 0xFF);
    frame[1] = (unsigned char)((m_nReportHeader >> 8) & 0xFF);
    std::memcpy(frame + kHeaderSize, buf, len);
    int n = hid_write(m_hDevice, frame, len + kHeaderSize);
    return n < 0 ? -1 : n - kHeaderSize;
}

int CDeviceHid::ReadRaw(void* buf, int len)
{
    if (!IsUsable() || !buf || len < 0)
        return -1;
    return hid_read_timeout(m_hDevice, (unsigned char*)buf, len, m_nTimeout);
}

int CDeviceHid::WriteRaw(const void* buf, int len)
{
    if (!IsUsable() || !buf || len < 0)
        return -1;
    int n = hid_write(m_hDevice, (const unsigned char*)buf, len);
    PrintLine("write ret=%d\n", n);
    return n;
}

int CDeviceHid::SendFeatureReport(const void* buf, int len)
{
    if (!IsUsable() || !buf || len < 0)
        return -1;
    int n = hid_send_feature_report(m_hDevice, (const unsigned char*)buf, len);
    PrintLine("sendfeature ret=%d\n", n);
    return n;
}
