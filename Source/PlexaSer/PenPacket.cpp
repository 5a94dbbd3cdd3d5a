// Decoding of the Melk, Melkat and Sabu pen packets.
#include "PenPacket.h"

#include "CPlexaWorkBase.h"

#include <cmath>
#include <cstdlib>

namespace penpacket {

namespace {

// The angle the Sabu board's axes are turned by (a little under pi/4).
const double kSabuTurn = 0.7853975;

// Front and back button events become kinds 4 and 5; any other code is a key.
int PenButtonKind(int event)
{
    if (event == PEN_FRONT_BUTTON)
        return PACKET_KIND4;
    if (event == PEN_BACK_BUTTON)
        return PACKET_KIND5;
    return PACKET_KEY;
}

// Each byte keeps 7 bits and the 14-bit value is subtracted from 0x4000, reversing the axis: 00 00
// gives 16384 and 7F 7F gives 1.
int MelkatAxis(unsigned char high, unsigned char low)
{
    return 0x4000 - (high & 0x7F) * 128 - (low & 0x7F);
}

// high keeps its low 6 bits above low's 6 bits: high 0x41, low 0x05 gives (0x1040 & 0xFFF) | 5 =
// 69.
int MelkAxis(unsigned char high, unsigned char low)
{
    return ((high << 6) & 0xFFF) | (low & 0x3F);
}

} // namespace

// Reads 8 bytes: the header must be one of the two pen ids, and byte 7 must equal the XOR of bytes
// 0 to 6.
bool PenPacketIntact(const unsigned char* p)
{
    if (p[0] != PEN_FIRST && p[0] != PEN_SECOND)
        return false;
    unsigned char sum = 0;
    for (int i = 0; i < 7; ++i)
        sum ^= p[i];
    return sum == p[7];
}

int MelkKind(const unsigned char* p)
{
    switch (p[2]) {
    case MELK_DOWN: return PACKET_TOUCH_DOWN;
    case MELK_UP: return PACKET_TOUCH_UP;
    default: return PenButtonKind(p[2]);
    }
}

int MelkatKind(const unsigned char* p)
{
    // The header tells the first pen from the second, whose down and up get their own kinds. Any
    // other header gives a key.
    const bool first = p[0] == PEN_FIRST, second = p[0] == PEN_SECOND;
    switch (p[2]) {
    case MELKAT_DOWN:
        return first ? PACKET_TOUCH_DOWN : second ? PACKET_TOUCH_DOWN2 : PACKET_KEY;
    case MELKAT_UP:
        return first ? PACKET_TOUCH_UP : second ? PACKET_TOUCH_UP2 : PACKET_KEY;
    default: return PenButtonKind(p[2]);
    }
}

BoardPoint MelkPoint(const unsigned char* p)
{
    return BoardPoint{(double)MelkAxis(p[3], p[4]), (double)MelkAxis(p[5], p[6])};
}

BoardPoint MelkatPoint(const unsigned char* p)
{
    return BoardPoint{(double)MelkatAxis(p[3], p[4]), (double)MelkatAxis(p[5], p[6])};
}

bool DecodeMelk(const unsigned char* p, PenFrame& out)
{
    // On a failed check out is left untouched.
    if (!PenPacketIntact(p))
        return false;
    out.nKind = MelkKind(p);
    out.pt = MelkPoint(p);
    return true;
}

bool DecodeMelkat(const unsigned char* p, PenFrame& out)
{
    if (!PenPacketIntact(p))
        return false;
    out.nKind = MelkatKind(p);
    out.pt = MelkatPoint(p);
    return true;
}

bool SabuReportIntact(const unsigned char* p)
{
    // Only the id byte and byte 5 are checked; the Sabu report carries no checksum.
    return p[0] == SABU_REPORT_ID && p[5] != SABU_BAD_MARK;
}

SabuSample SabuRead(const unsigned char* p)
{
    SabuSample s;
    // A and D are little-endian 16-bit values, and D is shifted by SABU_D_ZERO, so it can be
    // negative.
    s.nA = p[1] | (p[2] << 8);
    s.nD = (p[3] | (p[4] << 8)) - SABU_D_ZERO;
    s.nEvent = p[6];
    s.nQuality = p[7];
    return s;
}

int SabuKind(int event)
{
    switch (event) {
    case SABU_DOWN: return PACKET_TOUCH_DOWN;
    case SABU_UP: return PACKET_TOUCH_UP;
    case SABU_BACK_BUTTON: return PACKET_KIND5;
    case SABU_FRONT_BUTTON: return PACKET_KIND4;
    default: return PACKET_KEY;
    }
}

bool SabuAccepts(const SabuSample& s, int previousD, bool speedFirst)
{
    // An all-zero sample is always refused. Otherwise any one test accepts: quality 50, a jump of
    // 700 and A 3000 without speedFirst are refused.
    if (s.nA == 0 && s.nD == 0)
        return false;
    const int step = std::abs(previousD - s.nD);
    return (speedFirst && s.nA < 2200) || (s.nQuality > 31 && step < 512) ||
           (s.nQuality > 79 && step < 1000) || s.nA < 2048;
}

bool SabuRotate(int a, int d, BoardPoint& out)
{
    if (a == 0 && d == 0)
        return false;
    const double da = a, dd = d;
    // The sample is taken as polar radius and angle, and the angle is turned by kSabuTurn. For a =
    // 100, d = 0 this gives r = 100 and x = y ≈ 70.7.
    const double r = std::sqrt(da * da + dd * dd);
    // With A = 0 the quotient is infinite and the angle a right one.
    const double theta = kSabuTurn - std::atan(dd / da);
    out.x = r * std::sin(theta);
    out.y = r * std::cos(theta);
    return true;
}

bool MelkatPenDown(const unsigned char* p)
{
    // Either the Melk or the Melkat down code counts as down.
    return p[2] == MELK_DOWN || p[2] == MELKAT_DOWN;
}

bool SabuPenDown(const unsigned char* p)
{
    return p[6] == SABU_DOWN;
}

double SabuSmoothing(int d)
{
    // The weight falls linearly from 0.4 at d = 0 to 0.1 at |d| = 9500, and is 0 from |d| ≈ 12667
    // on.
    const double k = 0.4 - std::abs(d) * 0.3 / 9500;
    return k > 0 ? k : 0;
}

} // namespace penpacket
