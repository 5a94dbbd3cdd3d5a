// Ludo touch frame (work type 7, bound through Config/devices.conf): 16-byte
// packets framed by two bytes (input report 02, then 10) in both directions.
// A touch report (kind B1) carries per axis the edges of the covered span and
// an intensity beside each; a release is kind AA. Commands are EE CC code
// ... checksum (XOR of bytes 0 to 14).
//
// "ludo" answers the driver's configuration handshake as a type-20 board:
// the opening command 40 starts it, the first query F0 gets D0 '[' 14, the
// second D0 'W' 00 00, and the tuning command F5 gets CF (finished).
// "ludo-silent" takes every command and never answers.
#include "BoardTypes.h"

#include <atomic>
#include <memory>

namespace vusb {

namespace {

const int kPacket = 16;
const uint8_t kReportId = 0x02;
const uint8_t kFrameSecond = 0x10;
// Offset of the command code in an output report (after id and framing byte
// come EE CC).
const size_t kCommandCode = 4;

uint8_t Checksum(const Bytes& p)
{
    uint8_t sum = 0;
    for (int i = 0; i < kPacket - 1; ++i)
        sum ^= p[i];
    return sum;
}

Bytes Framed(Bytes packet)
{
    packet[kPacket - 1] = Checksum(packet);
    return FramedReport(kReportId, kFrameSecond, packet);
}

// One axis: a span of odd length around the contact's unit (board units are
// 1/256 of an edge unit), intensities that put the fraction back.
void PutAxis(Bytes& p, size_t offset, int position, int size)
{
    if (position < 0)
        position = 0;
    int span = (size > 1 ? size : 1) | 1;
    int unit = position >> 8;
    int fraction = position & 0xFF;
    int first = unit - (span >> 1);
    if (first < 0)
        first = 0;
    int second = first + span;
    p[offset] = (uint8_t)(first >> 8);
    p[offset + 1] = (uint8_t)first;
    p[offset + 2] = (uint8_t)fraction;
    p[offset + 3] = (uint8_t)(second >> 8);
    p[offset + 4] = (uint8_t)second;
    p[offset + 5] = (uint8_t)(255 - fraction);
}

std::vector<Bytes> EncodeFrame(const std::vector<Contact>& contacts)
{
    Bytes p(kPacket, 0);
    p[0] = 0xEE;
    p[1] = 0xCC;
    if (contacts.empty() || !contacts[0].touching) {
        p[2] = 0xAA;
        return {Framed(p)};
    }
    const Contact& c = contacts[0];
    p[2] = 0xB1;
    PutAxis(p, 3, c.x, c.width);
    PutAxis(p, 9, c.y, c.height);
    return {Framed(p)};
}

Bytes Reply(uint8_t kind, uint8_t b3 = 0, uint8_t b4 = 0)
{
    Bytes p(kPacket, 0);
    p[0] = 0xEE;
    p[1] = 0xCC;
    p[2] = kind;
    p[3] = b3;
    p[4] = b4;
    return Framed(p);
}

BoardType Common()
{
    BoardType t;
    t.workType = 7;
    t.reportId = kReportId;
    t.reportSize = 2 + kPacket;
    t.framed = true;
    // The first output report: the gesture setting from the driver settings.
    t.startCommand = {kReportId, kFrameSecond, 0xEE, 0xCC};
    t.vendorId = 0x1D5C;
    t.manufacturer = "Ludo";
    t.serial = "LD0001";
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(kReportId, kReportId, 1 + kPacket),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    t.encodeFrame = EncodeFrame;
    return t;
}

BoardType MakeAnswering()
{
    BoardType t = Common();
    t.name = "ludo";
    // Its first output is the gesture setting (the start command).
    t.features = FEATURE_TOUCH | FEATURE_CONTACT_SIZE | FEATURE_START_COMMAND;
    t.productId = 0x1607;
    t.product = "Ludo Touch Frame";
    // Where the board is in the exchange; a new opening starts it over.
    auto step = std::make_shared<std::atomic<int>>(0);
    t.answer = [step](const Bytes& out) -> std::vector<Bytes> {
        if (out.size() <= kCommandCode)
            return {};
        switch (out[kCommandCode]) {
        case 0x40:
            *step = 0;
            return {};
        case 0xF0:
            if (*step == 0) {
                *step = 1;
                return {Reply(0xD0, '[', 0x14)};
            }
            if (*step == 1) {
                *step = 2;
                return {Reply(0xD0, 'W')};
            }
            return {};
        case 0xF5:
            *step = 3;
            return {Reply(0xCF)};
        default:
            return {};
        }
    };
    return t;
}

BoardType MakeSilent()
{
    BoardType t = Common();
    t.name = "ludo-silent";
    // It is sent the gesture setting too, and never answers the handshake:
    // the driver gives it up.
    t.features = FEATURE_START_COMMAND;
    t.givenUp = true;
    t.productId = 0x1608;
    t.product = "Ludo Touch Frame (silent)";
    return t;
}

VUSB_REGISTER_BOARD(MakeAnswering);
VUSB_REGISTER_BOARD(MakeSilent);

} // namespace

} // namespace vusb
