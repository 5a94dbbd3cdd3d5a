// Zorvik board (1477:1224): 64-byte input reports with id 01 and four
// contact records of 10 bytes at bytes 1, 11, 21 and 31: status (7 touching,
// 0 lifted), contact number, x, y, width, height (little-endian 16 bit).
// Side keys are ordinary touches on the frame.
#include "BoardTypes.h"

namespace vusb {

namespace {

const int kReportLength = 64;
const int kRecords = 4;

std::vector<Bytes> EncodeFrame(const std::vector<Contact>& contacts)
{
    Bytes report(kReportLength, 0);
    report[0] = 0x01;
    for (size_t i = 0; i < contacts.size() && i < kRecords; ++i)
        PutContactRecord(report, 1 + 10 * i, contacts[i], 7);
    return {report};
}

BoardType Make()
{
    BoardType t;
    t.name = "zorvik";
    t.workType = 22;
    t.features = FEATURE_TOUCH | FEATURE_START_COMMAND | FEATURE_MULTI_TOUCH | FEATURE_CONTACT_SIZE;
    t.reportId = 0x01;
    t.reportSize = kReportLength;
    t.startCommand = {0x02, 0x01, 0x01};
    t.vendorId = 0x1477;
    t.productId = 0x1224;
    t.manufacturer = "Zorvik";
    t.product = "Zorvik Touch Frame";
    t.serial = "ZV0001";
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(0x01, 0x02, 63),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    t.encodeFrame = EncodeFrame;
    return t;
}

VUSB_REGISTER_BOARD(Make);

} // namespace

} // namespace vusb
