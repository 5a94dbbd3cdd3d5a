// Report builders of the pen boards (Melk, Melkat, Sabu), for the board files
// and for tests that send a pen board's buttons and keys.
#ifndef SLATEWICK_VUSB_PENBOARDS_H
#define SLATEWICK_VUSB_PENBOARDS_H

#include "BoardType.h"

namespace vusb {

// Vendor id of the virtual pen boards (not in the driver's built-in table).
const uint16_t kPenVendor = 0x2F10;
// Report id of the framed pen reports; the second framing byte is 08.
const uint8_t kPenReportId = 0x02;

// A Melk/Melkat packet: head (EE first pen, AA second), event, the four
// coordinate bytes, and the XOR of bytes 0-6.
Bytes PenPacket(uint8_t head, uint8_t event, uint8_t x1, uint8_t x2, uint8_t y1, uint8_t y2);
// The packet behind the framing bytes 02 08.
Bytes PenFramedReport(const Bytes& packet);
// A Sabu report from A, D (signed), the event code and the quality.
Bytes SabuPenReport(int a, int d, uint8_t event, uint8_t quality);

} // namespace vusb

#endif
