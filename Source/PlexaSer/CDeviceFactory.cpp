// The device factory: the device class of each transport.
#include "CDeviceBase.h"

#include "CDeviceCam.h"
#include "CDeviceCom.h"
#include "CDeviceHid.h"

CDeviceBase* CreateDevice(const DeviceInfo& info)
{
    switch (info.nKind) {
    case DEVICE_KIND_HID:
        return new CDeviceHid(info);
    case DEVICE_KIND_SERIAL:
        return new CDeviceCom(info);
    case DEVICE_KIND_CAMERA:
        return new CDeviceCam(info);
    default:
        return nullptr;
    }
}
