// Melk and Melkat pen boards: 8-byte packets behind the two framing bytes
// 02 08. Byte 0 is EE for the first pen and AA for the second, byte 2 the
// event (Melkat 81 down, 83 up; Melk 51 down, 61 up; 85 front button, 87 back
// button, others frame keys), bytes 3-6 x and y, byte 7 the XOR of bytes 0-6.
// Melkat counts each axis down from 0x4000 in two 7-bit parts (board units
// 1..16384); Melk gives 12 bits in a 6-bit high and a 6-bit low part
// (0..4095). Boards outside the built-in table: bound through devices.conf.
// "melkat-detect" is bound under placeholder 32 and answers the start
// command E5 A5: a Melkat with frame keys, work type 26.
#include "BoardTypes.h"

#include "PenBoards.h"

namespace vusb {

namespace {

const uint8_t kFirstPen = 0xEE;
const uint8_t kSecondPen = 0xAA;

Bytes MelkatPacket(const Contact& c, uint8_t head)
{
    const int vx = 0x4000 - c.x, vy = 0x4000 - c.y;
    return PenPacket(head, c.touching ? 0x81 : 0x83, (uint8_t)((vx >> 7) & 0x7F),
                     (uint8_t)(vx & 0x7F), (uint8_t)((vy >> 7) & 0x7F), (uint8_t)(vy & 0x7F));
}

Bytes MelkPacket(const Contact& c, uint8_t head)
{
    return PenPacket(head, c.touching ? 0x51 : 0x61, (uint8_t)((c.x >> 6) & 0x3F),
                     (uint8_t)(c.x & 0x3F), (uint8_t)((c.y >> 6) & 0x3F), (uint8_t)(c.y & 0x3F));
}

// One framed report per pen: the first contact is the first pen, the second
// (Melkat only) the second pen.
std::vector<Bytes> Encode(const std::vector<Contact>& contacts, bool melk)
{
    std::vector<Bytes> reports;
    const size_t pens = melk ? 1 : 2;
    for (size_t i = 0; i < contacts.size() && i < pens; ++i) {
        const uint8_t head = i == 0 ? kFirstPen : kSecondPen;
        reports.push_back(PenFramedReport(melk ? MelkPacket(contacts[i], head)
                                               : MelkatPacket(contacts[i], head)));
    }
    return reports;
}

BoardType PenBoard(const char* name, int workType, uint16_t productId, const char* product)
{
    BoardType t;
    t.name = name;
    t.workType = workType;
    t.features = FEATURE_TOUCH | FEATURE_START_COMMAND;
    t.reportId = kPenReportId;
    t.reportSize = 10;
    t.framed = true;
    // Melkat's units run 1..16384 (Melk's 0..4095, set below).
    t.surfaceWidth = t.surfaceHeight = 16384;
    t.startCommand = {0x02, 0x08, 0xCE};
    t.vendorId = kPenVendor;
    t.productId = productId;
    t.manufacturer = "Melk";
    t.product = product;
    t.serial = name;
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(kPenReportId, kPenReportId, 9),
                     {{0x81, EP_INTERRUPT, 16, 1}, {0x02, EP_INTERRUPT, 16, 1}}}};
    return t;
}

BoardType MakeMelk()
{
    BoardType t = PenBoard("melk", 0, 0x0100, "Melk Pen Board");
    t.surfaceWidth = t.surfaceHeight = 4096;
    t.encodeFrame = [](const std::vector<Contact>& c) { return Encode(c, true); };
    return t;
}

BoardType MakeMelkat()
{
    BoardType t = PenBoard("melkat", 1, 0x0101, "Melkat Pen Board");
    t.features |= FEATURE_MULTI_TOUCH;
    t.encodeFrame = [](const std::vector<Contact>& c) { return Encode(c, false); };
    return t;
}

BoardType MakeMelkatDetect()
{
    BoardType t = PenBoard("melkat-detect", 26, 0x0132, "Melkat Pen Board (asked)");
    t.tableWorkType = 32;
    t.features |= FEATURE_MULTI_TOUCH | FEATURE_DETECT_ANSWER;
    t.encodeFrame = [](const std::vector<Contact>& c) { return Encode(c, false); };
    // The answer to the start command: family E5, frame keys, Melkat (A5).
    t.answer = [](const Bytes& out) -> std::vector<Bytes> {
        if (out.size() > 2 && out[2] == 0xCE)
            return {FramedReport(kPenReportId, 0x08, {0xE5, 0xA5, 0, 0, 0, 0, 0, 0})};
        return {};
    };
    return t;
}

VUSB_REGISTER_BOARD(MakeMelk);
VUSB_REGISTER_BOARD(MakeMelkat);
VUSB_REGISTER_BOARD(MakeMelkatDetect);

} // namespace

} // namespace vusb
