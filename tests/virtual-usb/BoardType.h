// The declarative description of a virtual USB board type: its ids, its
// interfaces and endpoints, and how touches and keys become its report bytes.
// Each board type lives in one short file under boards/.
#ifndef SLATEWICK_VUSB_BOARDTYPE_H
#define SLATEWICK_VUSB_BOARDTYPE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vusb {

using Bytes = std::vector<uint8_t>;

enum EndpointType : uint8_t {
    EP_BULK = 2,
    EP_INTERRUPT = 3,
};

struct EndpointSpec {
    uint8_t address;      // bit 7 set for IN
    uint8_t type;         // EP_BULK or EP_INTERRUPT
    uint16_t maxPacket;
    uint8_t interval;
};

struct InterfaceSpec {
    uint8_t number;
    uint8_t cls;          // 3 HID, 0xFF vendor (CP210x bridge)
    uint8_t subclass;
    uint8_t protocol;
    Bytes reportDescriptor;  // HID interfaces only
    std::vector<EndpointSpec> endpoints;
};

// One contact of a frame as a board reports it, in board units.
struct Contact {
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool touching = true;  // false: the contact lifts in this frame
};

struct BoardType {
    std::string name;          // short name used by scripts ("zorvik")
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t bcdDevice = 0x0100;
    std::string manufacturer;
    std::string product;
    std::string serial;
    std::vector<InterfaceSpec> interfaces;

    // The reports of one frame of contacts (several when the board splits
    // a frame over reports).
    std::function<std::vector<Bytes>(const std::vector<Contact>& contacts)> encodeFrame;
    // The reports of a side key touched (down) or left at board (x, y);
    // unset when the board reports keys as ordinary touches.
    std::function<std::vector<Bytes>(int x, int y, bool down)> encodeKey;
    // Reports the board sends back for an output report it receives (the
    // answer to a start command); unset or empty: no answer.
    std::function<std::vector<Bytes>(const Bytes& output)> answer;
};

// Little-endian 16-bit store used by the board files.
inline void PutLe16(Bytes& report, size_t offset, int value)
{
    report[offset] = (uint8_t)(value & 0xFF);
    report[offset + 1] = (uint8_t)((value >> 8) & 0xFF);
}

// A vendor-defined HID report descriptor: input report `inputId` and output
// report `outputId`, each of `length` bytes after the id.
Bytes VendorReportDescriptor(uint8_t inputId, uint8_t outputId, uint8_t length);

} // namespace vusb

#endif
