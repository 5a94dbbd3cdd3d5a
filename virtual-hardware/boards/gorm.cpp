// Gorm and Gormet pen boards: 8-byte packets behind two framing bytes (02 08)
// that the driver's framed read takes off. A packet is a header (AA pen 1,
// EE pen 2), 0, the kind ('Q' touch, 'a' release), y and x in six-bit halves
// and the XOR of the seven bytes before it. Contact id 2 is pen 2.
//
// Four boards under ids of their own, bound through Config/devices.conf:
// "gorm" and "gormet" name their work type (2, 4) directly; "gorm-c8" and
// "gormet-c8" are served as 2 and 4 but bound as the placeholders 30 and 31
// (their tableWorkType) and answer the start
// command (CE, after the write's two header bytes) with C8 CC: the Gorm
// family, with hardware keys.
#include "BoardTypes.h"

namespace vusb {

namespace {

const uint16_t kVendor = 0x1B5A;
const int kPacket = 8;
const uint8_t kFrame0 = 0x02;
const uint8_t kFrame1 = 0x08;

Bytes Packet(const Contact& c)
{
    int x = c.x < 0 ? 0 : c.x > 4095 ? 4095 : c.x;
    int y = c.y < 0 ? 0 : c.y > 4095 ? 4095 : c.y;
    Bytes p(kPacket, 0);
    p[0] = c.id == 2 ? 0xEE : 0xAA;
    p[2] = c.touching ? 'Q' : 'a';
    p[3] = (uint8_t)((y >> 6) & 0x3F);
    p[4] = (uint8_t)(y & 0x3F);
    p[5] = (uint8_t)((x >> 6) & 0x3F);
    p[6] = (uint8_t)(x & 0x3F);
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return p;
}

std::vector<Bytes> EncodeFrame(const std::vector<Contact>& contacts)
{
    std::vector<Bytes> reports;
    for (const Contact& c : contacts)
        reports.push_back(FramedReport(kFrame0, kFrame1, Packet(c)));
    return reports;
}

// The answer to the variant question: family C8 (Gorm), side keys CC.
std::vector<Bytes> AnswerC8(const Bytes& out)
{
    // The start command comes after the write's header: 02 08 CE ... for
    // the placeholders, 00 CE ... when the header is 0 (hidapi takes off a
    // report id of 0).
    bool start = (out.size() > 2 && out[2] == 0xCE) || (out.size() > 1 && out[0] == 0 && out[1] == 0xCE);
    if (!start)
        return {};
    return {FramedReport(kFrame0, kFrame1, Bytes{0xC8, 0xCC, 0, 0, 0, 0, 0, 0})};
}

BoardType Base(const char* name, uint16_t product, int workType, const char* productName)
{
    BoardType t;
    t.name = name;
    t.workType = workType;
    t.features = FEATURE_TOUCH;
    t.reportId = kFrame0;
    t.reportSize = 2 + kPacket;
    t.framed = true;
    t.surfaceWidth = t.surfaceHeight = 4096;
    t.vendorId = kVendor;
    t.productId = product;
    t.manufacturer = "Gorm";
    t.product = productName;
    t.serial = std::string("GM") + name;
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(kFrame0, kFrame0, 1 + kPacket),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    t.encodeFrame = EncodeFrame;
    return t;
}

BoardType MakeGorm()
{
    BoardType t = Base("gorm", 0x0201, 2, "Gorm Pen Board");
    // One pen; the generic loop sends the start command with a header of 0.
    t.features = FEATURE_TOUCH | FEATURE_START_COMMAND;
    t.startCommand = {0x00, 0xCE};
    return t;
}

BoardType MakeGormet()
{
    return Base("gormet", 0x0401, 4, "Gormet Pen Board");
}

BoardType MakeGormC8()
{
    BoardType t = Base("gorm-c8", 0x0230, 2, "Gorm Pen Board (asked)");
    t.tableWorkType = 30;
    t.features = FEATURE_TOUCH | FEATURE_START_COMMAND | FEATURE_DETECT_ANSWER;
    t.startCommand = {0x02, 0x08, 0xCE};
    t.answer = AnswerC8;
    return t;
}

BoardType MakeGormetC8()
{
    BoardType t = Base("gormet-c8", 0x0231, 4, "Gormet Pen Board (asked)");
    t.tableWorkType = 31;
    t.features |= FEATURE_START_COMMAND | FEATURE_DETECT_ANSWER;
    t.startCommand = {0x02, 0x08, 0xCE};
    t.answer = AnswerC8;
    return t;
}

VUSB_REGISTER_BOARD(MakeGorm);
VUSB_REGISTER_BOARD(MakeGormet);
VUSB_REGISTER_BOARD(MakeGormC8);
VUSB_REGISTER_BOARD(MakeGormetC8);

} // namespace

} // namespace vusb
