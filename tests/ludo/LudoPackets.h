// Ludo packets built by hand for the frame and board tests: a touch report
// with its edges and intensities, and a reply of the handshake, each with its
// checksum filled in.
#ifndef SLATEWICK_LUDOTEST_LUDOPACKETS_H
#define SLATEWICK_LUDOTEST_LUDOPACKETS_H

#include "LudoFrame.h"

#include <array>

namespace ludotest {

using Packet = std::array<unsigned char, ludo::PACKET_LEN>;

// A report of kind `kind`: x edges x1, x2 and y edges y1, y2 (16-bit, high
// byte first), each followed by its intensity.
inline Packet Report(unsigned char kind, int x1, int ax, int x2, int bx, int y1 = 0, int ay = 0,
                     int y2 = 0, int by = 0)
{
    Packet p{};
    p[0] = 0xEE;
    p[1] = 0xCC;
    p[2] = kind;
    p[3] = x1 >> 8, p[4] = x1 & 0xFF, p[5] = ax;
    p[6] = x2 >> 8, p[7] = x2 & 0xFF, p[8] = bx;
    p[9] = y1 >> 8, p[10] = y1 & 0xFF, p[11] = ay;
    p[12] = y2 >> 8, p[13] = y2 & 0xFF, p[14] = by;
    p[15] = ludo::Checksum(p.data());
    return p;
}

inline Packet Reply(unsigned char kind, unsigned char b3 = 0, unsigned char b4 = 0,
                    unsigned char b5 = 0)
{
    Packet p{};
    p[0] = 0xEE;
    p[1] = 0xCC;
    p[2] = kind;
    p[3] = b3;
    p[4] = b4;
    p[5] = b5;
    p[15] = ludo::Checksum(p.data());
    return p;
}

} // namespace ludotest

#endif
