// A board reached through its USB HID interface (hidapi, libusb backend).
#ifndef SLATEWICK_CDEVICEHID_H
#define SLATEWICK_CDEVICEHID_H

#include "CDeviceBase.h"

#include <string>

struct hid_device_;
typedef struct hid_device_ hid_device;

class CDeviceHid : public CDeviceBase {
public:
    explicit CDeviceHid(const DeviceInfo& info);
    ~CDeviceHid() override;

    // Opens the HID interface at m_pDevPath (the one that was matched);
    // only when that path cannot be resolved, the first board with the
    // vendor and product ids.
    bool Open() override;
    bool Init() override;
    void Close() override;
    // Reads one report and hands back the `len` bytes after its 2-byte header.
    int Read(void* buf, int len) override;
    // Sends the 2-byte report header and up to kMaxPayload bytes.
    int Write(const void* buf, int len) override;
    int ReadRaw(void* buf, int len) override;
    int WriteRaw(const void* buf, int len) override;
    int SendFeatureReport(const void* buf, int len) override;

    // hidapi-libusb's path ("1-1:1.0": bus, ports, configuration,
    // interface) of the USB interface with the udev device path `devPath`,
    // or empty when udev cannot tell.
    static std::string HidPathForDevPath(const char* devPath);
    // hidapi's path of another HID interface of the same USB device as
    // `hidPath` (same bus and ports) with these ids; empty when there is none.
    static std::string HidSiblingPath(const std::string& hidPath, int vendorId, int productId);
    // True when `devPath` names a device that is no longer there (its sysfs
    // entry went with the unplug). Open then fails instead of opening an
    // identical board by its ids.
    static bool IsGone(const char* devPath);

    static const int kFrameSize = 50;
    static const int kHeaderSize = 2;
    static const int kMaxPayload = kFrameSize - kHeaderSize;

    hid_device* m_hDevice;   // owned; null when closed
    int m_nReportHeader;     // low 16 bits go in front of every Write, low byte first

private:
    bool IsUsable() const { return m_hDevice && m_bReady; }
};

#endif
