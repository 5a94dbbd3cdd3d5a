// Zorv (work type 20) and Zorvel (work type 21) boards, bound through
// devices.conf under ids of their own: 64-byte input reports with two
// contact records of 10 bytes at bytes 1 and 11 (status 7 touching, 0 lifted;
// contact number; x, y, width, height little-endian). Zorv reports with id
// 01 and takes the start command 02 01 01; Zorvel reports with id 0B and
// takes 05 01 01 1F. Side keys are ordinary touches on the frame.
#include "BoardTypes.h"

namespace vusb {

namespace {

const int kReportLength = 64;
const size_t kRecords = 2;

std::vector<Bytes> EncodeFrame(uint8_t reportId, const std::vector<Contact>& contacts)
{
    Bytes report(kReportLength, 0);
    report[0] = reportId;
    for (size_t i = 0; i < contacts.size() && i < kRecords; ++i)
        PutContactRecord(report, 1 + 10 * i, contacts[i], 7);
    return {report};
}

BoardType MakeFamily(const char* name, int workType, uint8_t reportId, uint8_t outputId,
                     uint16_t productId)
{
    BoardType t;
    t.name = name;
    t.workType = workType;
    t.features = FEATURE_TOUCH | FEATURE_START_COMMAND | FEATURE_MULTI_TOUCH | FEATURE_CONTACT_SIZE;
    t.reportId = reportId;
    t.reportSize = kReportLength;
    t.vendorId = 0x7A05;
    t.productId = productId;
    t.manufacturer = "Zorvik";
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(reportId, outputId, 63),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    t.encodeFrame = [reportId](const std::vector<Contact>& contacts) {
        return EncodeFrame(reportId, contacts);
    };
    return t;
}

BoardType MakeZorv()
{
    BoardType t = MakeFamily("zorv", 20, 0x01, 0x02, 0x0020);
    t.startCommand = {0x02, 0x01, 0x01};
    t.product = "Zorv Touch Frame";
    t.serial = "ZR0001";
    return t;
}

BoardType MakeZorvel()
{
    BoardType t = MakeFamily("zorvel", 21, 0x0B, 0x05, 0x0021);
    t.startCommand = {0x05, 0x01, 0x01, 0x1F};
    t.product = "Zorvel Touch Frame";
    t.serial = "ZL0001";
    return t;
}

VUSB_REGISTER_BOARD(MakeZorv);
VUSB_REGISTER_BOARD(MakeZorvel);

} // namespace

} // namespace vusb
