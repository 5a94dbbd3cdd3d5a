/*
 * Builds pen-board reports: PenPacket ends its eight bytes with the XOR of the first seven,
 * PenFramedReport puts the pen framing bytes in front, and SabuPenReport packs A and the offset D
 * low byte first.
 */
#include "PenBoards.h"

namespace vusb {

Bytes PenPacket(uint8_t head, uint8_t event, uint8_t x1, uint8_t x2, uint8_t y1, uint8_t y2)
{
    Bytes p{head, 0x00, event, x1, x2, y1, y2, 0};
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return p;
}

Bytes PenFramedReport(const Bytes& packet)
{
    return FramedReport(kPenReportId, 0x08, packet);
}

Bytes SabuPenReport(int a, int d, uint8_t event, uint8_t quality)
{
    const int raw = d + 0x4000;
    return {0x03, (uint8_t)(a & 0xFF), (uint8_t)((a >> 8) & 0xFF), (uint8_t)(raw & 0xFF),
            (uint8_t)((raw >> 8) & 0xFF), 0x00, event, quality};
}

} // namespace vusb
