// Zorvikan board (1314:11AA). Touch: 64-byte reports with id 12 holding up
// to five contact records of 10 bytes at bytes 1, 11, 21, 31, 41 (status 1
// touching, 0 lifted; contact number; x, y, width, height little-endian) and
// the frame's contact count at byte 53. A frame of more than five contacts
// takes two reports: the total count with the first five, then count 0 with
// the rest. Side keys: 16-byte reports with id 0A, byte 2 FF while touched,
// 0 when left, x and y at bytes 3-6.
#include "BoardTypes.h"

#include <algorithm>

namespace vusb {

namespace {

const int kTouchLength = 64;
const int kKeyLength = 16;
const size_t kRecords = 5;
const size_t kCountByte = 53;

Bytes TouchReport(const std::vector<Contact>& contacts, size_t first, uint8_t count)
{
    Bytes report(kTouchLength, 0);
    report[0] = 0x12;
    size_t end = std::min(contacts.size(), first + kRecords);
    for (size_t i = first; i < end; ++i)
        PutContactRecord(report, 1 + 10 * (i - first), contacts[i], 1);
    report[kCountByte] = count;
    return report;
}

std::vector<Bytes> EncodeFrame(const std::vector<Contact>& contacts)
{
    std::vector<Bytes> reports{TouchReport(contacts, 0, (uint8_t)contacts.size())};
    if (contacts.size() > kRecords)
        reports.push_back(TouchReport(contacts, kRecords, 0));
    return reports;
}

std::vector<Bytes> EncodeKey(int x, int y, bool down)
{
    Bytes report(kKeyLength, 0);
    report[0] = 0x0A;
    report[1] = down ? 1 : 0;
    report[2] = down ? 0xFF : 0x00;
    PutLe16(report, 3, x);
    PutLe16(report, 5, y);
    return {report};
}

BoardType Make()
{
    BoardType t;
    t.name = "zorvikan";
    t.workType = 23;
    t.features = FEATURE_TOUCH | FEATURE_MULTI_TOUCH | FEATURE_CONTACT_SIZE | FEATURE_KEY_REPORTS;
    t.reportId = 0x12;
    t.reportSize = kTouchLength;
    t.vendorId = 0x1314;
    t.productId = 0x11AA;
    t.manufacturer = "Zorvik";
    t.product = "Zorvikan Touch Frame";
    t.serial = "ZN0001";
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(0x12, 0x09, 63),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    t.encodeFrame = EncodeFrame;
    t.encodeKey = EncodeKey;
    return t;
}

VUSB_REGISTER_BOARD(Make);

} // namespace

} // namespace vusb
