// One entry of the device table, and the description of a plugged-in board:
// which transport reaches it, where it sits and which work class serves it.
#ifndef SLATEWICK_DEVICEINFO_H
#define SLATEWICK_DEVICEINFO_H

// Transports of a board (DeviceInfo::nKind).
enum {
    DEVICE_KIND_HID = 1,
    DEVICE_KIND_SERIAL = 2,
    DEVICE_KIND_CAMERA = 3,
};

struct DeviceInfo {
    int nProductId;   // USB product id
    int nVendorId;    // USB vendor id
    int nKind;        // DEVICE_KIND_HID, _SERIAL or _CAMERA
    int nBaudRate;    // serial line speed in bit/s; 0 for other transports
    char* pDevPath;   // udev device path of the USB interface, or the video
                      // node of a camera; null in the table, filled in when
                      // a plugged-in device matches an entry
    int nWorkType;    // selects the work class that serves the board
    int nReserved;    // spare, 0 in every entry
};

// The boards this build supports, in matching order.
extern const DeviceInfo g_arrDeviceTable[];
extern const int g_nDeviceTableSize;

// The first table entry with these ids, or null.
const DeviceInfo* FindDeviceEntry(int vendorId, int productId);

#endif
