// A USB camera as udev sees it, on a umockdev testbed: a root hub, the
// camera (a usb_device with its ids and product string), its video
// interface and the video4linux device with its node. The node's system
// calls are answered in the program under test by the camera preload
// library (CameraPreload.cpp), not here.
#ifndef SLATEWICK_VCAM_USBCAMERA_H
#define SLATEWICK_VCAM_USBCAMERA_H

#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace vcam {

struct UsbCameraIds {
    int vendorId = 0x0c45;
    int productId = 0x6366;
    std::string product = "USB 2.0 Camera";
    int bus = 9;   // a bus of its own, apart from other virtual boards
    int video = 0; // /dev/videoN
};

class UsbCamera {
public:
    UsbCamera(UMockdevTestbed* testbed, const UsbCameraIds& ids = UsbCameraIds());

    // Adds the devices (once) and sends their "add" events: the camera,
    // its interface, then the video device.
    bool Plug();
    // Sends "remove" events in the opposite order; the entries stay, as
    // the kernel's do while the program handles the events.
    void Unplug();

    std::string Node() const;        // /dev/videoN
    std::string VideoSysPath() const;
    std::string DeviceSysPath() const;

private:
    bool Add(const std::string& record);
    std::string InterfaceSysPath() const;

    UMockdevTestbed* m_pTestbed;
    UsbCameraIds m_ids;
    bool m_bAdded = false;
};

// The path of the camera preload library of this build.
std::string CameraPreloadLibrary();

} // namespace vcam

#endif
