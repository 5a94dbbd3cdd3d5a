// The device table: the Zorvik (work type 22) and Zorvikan (23) boards.
#include "DeviceInfo.h"

// The fields follow DeviceInfo's order, product id before vendor id. Every entry is HID with no
// speed, and its path is null.
const DeviceInfo g_arrDeviceTable[] = {
    {0x1224, 0x1477, DEVICE_KIND_HID, 0, nullptr, 22, 0},
    {0x1225, 0x1477, DEVICE_KIND_HID, 0, nullptr, 22, 0},
    {0x11AA, 0x1314, DEVICE_KIND_HID, 0, nullptr, 23, 0},
    {0x11AB, 0x1314, DEVICE_KIND_HID, 0, nullptr, 23, 0},
};

// The count comes from the array itself, so adding an entry needs no other change.
const int g_nDeviceTableSize = sizeof(g_arrDeviceTable) / sizeof(g_arrDeviceTable[0]);

const DeviceInfo* FindDeviceEntry(int vendorId, int productId)
{
    for (int i = 0; i < g_nDeviceTableSize; ++i) {
        const DeviceInfo& entry = g_arrDeviceTable[i];
        // A linear scan in table order; the first match wins.
        if (entry.nVendorId == vendorId && entry.nProductId == productId)
            return &entry;
    }
    return nullptr;
}
