#include "GormTestBoard.h"

#include "BoardTypes.h"

#include <algorithm>

namespace gormtest {

namespace {

Packet Sealed(Packet p)
{
    p.resize(GORM_PACKET_LEN);
    p[7] = 0;
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return p;
}

} // namespace

Packet Pen(unsigned char header, unsigned char kind, int x, int y)
{
    // A touch or a release of either pen is what the virtual Gorm sends: its
    // own encoder builds it (the packet after the two framing bytes).
    const bool pen = header == GORM_HEADER_PEN1 || header == GORM_HEADER_PEN2;
    if (pen && (kind == GORM_KIND_TOUCH || kind == GORM_KIND_RELEASE)) {
        vusb::Contact c;
        c.id = header == GORM_HEADER_PEN2 ? 2 : 1;
        c.x = x;
        c.y = y;
        c.touching = kind == GORM_KIND_TOUCH;
        std::vector<vusb::Bytes> reports = vusb::Board("gorm").encodeFrame({c});
        if (reports.size() == 1 && reports[0].size() == 2 + GORM_PACKET_LEN)
            return Packet(reports[0].begin() + 2, reports[0].end());
        return Packet();
    }
    // Kinds and headers the board never sends as a touch (hover, a foreign
    // header) are written out here.
    return Sealed({header, 0, kind, (unsigned char)((y >> 6) & 0x3F), (unsigned char)(y & 0x3F),
                   (unsigned char)((x >> 6) & 0x3F), (unsigned char)(x & 0x3F)});
}

Packet GormPress(int value)
{
    return Sealed({GORM_HEADER_PEN1, 0, GORM_KIND_PRESS, 0, (unsigned char)value, 0, 0});
}

Packet GormetPress(unsigned char header, int value)
{
    return Sealed({header, 0, GORM_KIND_PRESS, 0, (unsigned char)(value >> 8),
                   (unsigned char)(value & 0xFF), 0});
}

Packet Key(unsigned char header, unsigned char code)
{
    return Sealed({header, 0, code, 0, 0, 0, 0});
}

void TestGorm::Feed(const Packet& p)
{
    std::copy(p.begin(), p.end(), m_pData.get());
    if (CheckPacket() && ParsePacket())
        DispatchPacket(GetPacketKind());
}

} // namespace gormtest
