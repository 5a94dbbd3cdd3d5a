// CP210x USB-to-UART bridge: device class 0 (per interface), one
// vendor-specific interface (class 0xFF) with bulk IN 0x81 and bulk OUT 0x01
// of 64 bytes. The vendor requests are answered by Cp210xBridge.
#include "Cp210xBridge.h"

namespace vusb {

BoardType MakeCp210xBoardType(uint16_t vendorId, uint16_t productId, bool output,
                              uint16_t bcdDevice)
{
    BoardType t;
    t.name = "cp210x";
    t.vendorId = vendorId;
    t.productId = productId;
    t.bcdDevice = bcdDevice;
    t.manufacturer = "Silicon Labs";
    t.product = "CP2102 USB to UART Bridge Controller";
    t.serial = "0001";
    InterfaceSpec intf{0, 0xFF, 0, 0, {}, {{0x81, EP_BULK, 64, 0}}};
    if (output)
        intf.endpoints.push_back({0x01, EP_BULK, 64, 0});
    t.interfaces = {intf};
    return t;
}

const BoardType& Cp210xBoard()
{
    static const BoardType type = MakeCp210xBoardType(0x10C4, 0xEA60);
    return type;
}

} // namespace vusb
