// The device factory: the device class of each transport.
#include "CDeviceBase.h"

#include "CDeviceHid.h"

CDeviceBase* CreateDevice(const DeviceInfo& info)
{
    switch (info.nKind) {
    case DEVICE_KIND_HID:
        return new CDeviceHid(info);
    default:
        // Serial (2) and camera (3) devices are not available in this build.
        return nullptr;
    }
}
