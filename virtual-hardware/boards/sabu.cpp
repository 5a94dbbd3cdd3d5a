// Sabu pen board: raw 8-byte reports with id 03: A (bytes 1-2) and D + 0x4000
// (bytes 3-4), little-endian; byte 5 not A0; byte 6 the event (60 down, 61
// up, 69 front button, 65 back button); byte 7 the sample's quality. The
// driver turns (A, D) by 45 degrees into board units, so a board point (x, y)
// is sent as A = r cos(pi/4 - t), D = r sin(pi/4 - t) with t = atan2(x, y).
// Points near the diagonal (small D) pass the driver's steadiness rules.
// No start command. Outside the built-in table: bound through devices.conf.
#include "BoardTypes.h"

#include "PenBoards.h"

#include <cmath>

namespace vusb {

namespace {

const double kTurn = 0.7853975;

Bytes SabuReport(const Contact& c)
{
    const double r = std::sqrt((double)c.x * c.x + (double)c.y * c.y);
    const double phi = kTurn - std::atan2((double)c.x, (double)c.y);
    return SabuPenReport((int)std::lround(r * std::cos(phi)), (int)std::lround(r * std::sin(phi)),
                         c.touching ? 0x60 : 0x61, 0xFF);
}

std::vector<Bytes> EncodeFrame(const std::vector<Contact>& contacts)
{
    if (contacts.empty())
        return {};
    return {SabuReport(contacts[0])};
}

BoardType Make()
{
    BoardType t;
    t.name = "sabu";
    t.workType = 16;
    t.features = FEATURE_TOUCH;
    t.reportId = 0x03;
    t.reportSize = 8;
    t.vendorId = kPenVendor;
    t.productId = 0x0116;
    t.manufacturer = "Sabu";
    t.product = "Sabu Pen Board";
    t.serial = "SB0001";
    t.interfaces = {{0, 3, 0, 0, VendorReportDescriptor(0x03, 0x04, 7),
                     {{0x81, EP_INTERRUPT, 16, 1}, {0x02, EP_INTERRUPT, 16, 1}}}};
    t.encodeFrame = EncodeFrame;
    return t;
}

VUSB_REGISTER_BOARD(Make);

} // namespace

} // namespace vusb
