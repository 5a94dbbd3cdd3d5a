// The Ludik family of touch frames, bound through devices.conf under ids of
// their own (vendor 4C55). 64-byte input reports of 10-byte contact records
// at bytes 1, 11, 21, ... (status 7 touching, 0 lifted; contact number; x,
// y, width, height little-endian):
// - Ludik (12): four records a report (product 1104) or six (1106); no count.
// - Ludik16 (15) and Ludikel (14): six records and the frame's contact count
//   at byte 61 (Ludik16) or 62 (Ludikel); a frame of n > 6 contacts is n / 6
//   reports of six records and one more with the rest (possibly none), each
//   carrying n. Ludikel takes its start command 05 0B 01 1F as a feature
//   report, so it declares no output start command.
// - Ludikot (13): six records, no count; start command 07 01 01 1F.
// - Ludax (10): report id 5, two records carrying the contacts' own numbers.
// - Ludobrin (27): 7-byte reports of one contact: id, status 1 touching,
//   x, y, one spare byte.
// The others take the start command 06 01 01 1F as an output report.
#include "BoardTypes.h"

#include <algorithm>

namespace vusb {

namespace {

const int kReportLength = 64;
const size_t kMaxRecords = 6;
const uint16_t kVendor = 0x4C55;

Bytes Report(uint8_t reportId, const std::vector<Contact>& contacts, size_t first, size_t records)
{
    Bytes report(kReportLength, 0);
    report[0] = reportId;
    size_t end = std::min(contacts.size(), first + records);
    for (size_t i = first; i < end; ++i)
        PutContactRecord(report, 1 + 10 * (i - first), contacts[i], 7);
    return report;
}

// One report of the first `records` contacts.
std::function<std::vector<Bytes>(const std::vector<Contact>&)> OneReport(uint8_t reportId,
                                                                          size_t records)
{
    return [reportId, records](const std::vector<Contact>& contacts) {
        return std::vector<Bytes>{Report(reportId, contacts, 0, records)};
    };
}

// Reports of six records carrying the frame's count at `countByte`.
std::function<std::vector<Bytes>(const std::vector<Contact>&)> Counted(size_t countByte)
{
    return [countByte](const std::vector<Contact>& contacts) {
        const size_t n = contacts.size();
        std::vector<Bytes> reports;
        if (n <= kMaxRecords) {
            reports.push_back(Report(0x01, contacts, 0, kMaxRecords));
        } else {
            for (size_t chunk = 0; chunk <= n / kMaxRecords; ++chunk)
                reports.push_back(Report(0x01, contacts, chunk * kMaxRecords, kMaxRecords));
        }
        for (Bytes& r : reports)
            r[countByte] = static_cast<uint8_t>(n);
        return reports;
    };
}

std::vector<Bytes> Ludobrin(const std::vector<Contact>& contacts)
{
    Bytes report(7, 0);
    report[0] = 0x02;
    if (!contacts.empty()) {
        report[1] = contacts[0].touching ? 1 : 0;
        PutLe16(report, 2, contacts[0].x);
        PutLe16(report, 4, contacts[0].y);
    }
    return {report};
}

BoardType Member(const char* name, int workType, uint16_t productId, uint8_t reportId,
                 uint8_t outputId, const char* product)
{
    BoardType t;
    t.name = name;
    t.workType = workType;
    t.features = FEATURE_TOUCH | FEATURE_START_COMMAND | FEATURE_MULTI_TOUCH | FEATURE_CONTACT_SIZE;
    t.reportId = reportId;
    t.reportSize = kReportLength;
    t.startCommand = {outputId, 0x01, 0x01, 0x1F};
    t.vendorId = kVendor;
    t.productId = productId;
    t.manufacturer = "Ludik";
    t.product = product;
    t.serial = std::string("LK") + name;
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(reportId, outputId, 63),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    return t;
}

BoardType MakeLudik()
{
    BoardType t = Member("ludik", 12, 0x1104, 0x01, 0x06, "Ludik Touch Frame");
    t.encodeFrame = OneReport(0x01, 4);
    return t;
}

BoardType MakeLudik6()
{
    BoardType t = Member("ludik-6", 12, 0x1106, 0x01, 0x06, "Ludik Touch Frame 6");
    t.encodeFrame = OneReport(0x01, 6);
    return t;
}

BoardType MakeLudik16()
{
    BoardType t = Member("ludik16", 15, 0x1115, 0x01, 0x06, "Ludik16 Touch Frame");
    t.encodeFrame = Counted(61);
    return t;
}

BoardType MakeLudikel()
{
    BoardType t = Member("ludikel", 14, 0x1114, 0x01, 0x05, "Ludikel Touch Frame");
    t.features &= ~FEATURE_START_COMMAND;
    t.startCommand.clear();
    t.encodeFrame = Counted(62);
    return t;
}

BoardType MakeLudikot()
{
    BoardType t = Member("ludikot", 13, 0x1113, 0x01, 0x07, "Ludikot Touch Frame");
    t.encodeFrame = OneReport(0x01, 6);
    return t;
}

BoardType MakeLudax()
{
    BoardType t = Member("ludax", 10, 0x1110, 0x05, 0x06, "Ludax Touch Frame");
    t.encodeFrame = OneReport(0x05, 2);
    return t;
}

BoardType MakeLudobrin()
{
    BoardType t = Member("ludobrin", 27, 0x1127, 0x02, 0x06, "Ludobrin Touch Frame");
    t.features &= ~(FEATURE_MULTI_TOUCH | FEATURE_CONTACT_SIZE);
    t.reportSize = 7;
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(0x02, 0x06, 63),
                     {{0x81, EP_INTERRUPT, 64, 1}, {0x02, EP_INTERRUPT, 64, 1}}}};
    t.encodeFrame = Ludobrin;
    return t;
}

VUSB_REGISTER_BOARD(MakeLudik);
VUSB_REGISTER_BOARD(MakeLudik6);
VUSB_REGISTER_BOARD(MakeLudik16);
VUSB_REGISTER_BOARD(MakeLudikel);
VUSB_REGISTER_BOARD(MakeLudikot);
VUSB_REGISTER_BOARD(MakeLudax);
VUSB_REGISTER_BOARD(MakeLudobrin);

} // namespace

} // namespace vusb
