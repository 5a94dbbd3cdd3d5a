#include "GormTestBoard.h"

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
