// The declarative description of a virtual USB board type: its ids, its
// interfaces and endpoints, its report format, the work type the driver
// serves it with and what it can do, and how touches and keys become its
// report bytes. Each board family lives in one short file under boards/ that
// registers its boards with VUSB_REGISTER_BOARD.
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

// What a board can do; the board suites run each test on every registered
// board with the features it needs.
enum BoardFeature : unsigned {
    FEATURE_TOUCH = 1u << 0,          // a contact presses, drags and releases
    FEATURE_START_COMMAND = 1u << 1,  // the driver sends it a start command
    FEATURE_MULTI_TOUCH = 1u << 2,    // several contacts in one frame
    FEATURE_CONTACT_SIZE = 1u << 3,   // contacts carry a width and height
    FEATURE_KEY_REPORTS = 1u << 4,    // side keys come in reports of their own
    FEATURE_DETECT_ANSWER = 1u << 5,  // answers the variant question
};

struct BoardType {
    std::string name;          // short name used by scripts ("zorvik")
    int workType = -1;         // the work type the driver serves it with
    // The work type a device-table line names for it when that is a
    // placeholder the board answers (30..32); -1: workType itself.
    int tableWorkType = -1;
    unsigned features = 0;     // FEATURE_*
    uint8_t reportId = 0;      // id of its (touch) input reports
    int reportSize = 64;       // bytes of an input report, id included
    // Input reports carry two framing bytes in front of the packet, which
    // the driver's framed HID read takes off (the 8- and 16-byte boards).
    bool framed = false;
    // The driver gives the board up while binding it (it never answers what
    // the driver asks): no worker serves it.
    bool givenUp = false;
    // Board units across its surface (contacts lie in 0..surface-1); the
    // touch frames count 32768, pen boards fewer.
    int surfaceWidth = 32768;
    int surfaceHeight = 32768;
    // The first bytes of the start command as the board receives it (the
    // output report, id first); empty when it gets none.
    Bytes startCommand;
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

    // The work type of its device-table line.
    int TableWorkType() const { return tableWorkType >= 0 ? tableWorkType : workType; }
};

// The registry of board types: every file under boards/ adds its boards when
// the program starts.
void RegisterBoardType(const BoardType& type);
struct BoardRegistrar {
    explicit BoardRegistrar(BoardType (*make)()) { RegisterBoardType(make()); }
};
#define VUSB_REGISTER_BOARD_CAT2(a, b) a##b
#define VUSB_REGISTER_BOARD_CAT(a, b) VUSB_REGISTER_BOARD_CAT2(a, b)
#define VUSB_REGISTER_BOARD(make) \
    static const ::vusb::BoardRegistrar VUSB_REGISTER_BOARD_CAT(s_boardRegistrar, __LINE__)(make)

// Little-endian 16-bit store used by the board files.
inline void PutLe16(Bytes& report, size_t offset, int value)
{
    report[offset] = (uint8_t)(value & 0xFF);
    report[offset + 1] = (uint8_t)((value >> 8) & 0xFF);
}

// The 10-byte contact record of the Zorvik family of boards at `offset`:
// status (`touching` while the contact is down, 0 lifted), contact number,
// then x, y, width and height as little-endian 16-bit values.
void PutContactRecord(Bytes& report, size_t offset, const Contact& c, uint8_t touching);

// A framed report: the two framing bytes, then the packet.
Bytes FramedReport(uint8_t first, uint8_t second, const Bytes& packet);

// A vendor-defined HID report descriptor: input report `inputId` and output
// report `outputId`, each of `length` bytes after the id.
Bytes VendorReportDescriptor(uint8_t inputId, uint8_t outputId, uint8_t length);

} // namespace vusb

#endif
