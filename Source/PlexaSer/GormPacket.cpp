// Decoding of the Gorm and Gormet packets.
#include "GormPacket.h"

namespace {

// Joins two six-bit fields into a 12-bit value, ignoring the top two bits of each byte: high 0x41
// and low 0x7F give (1 << 6) | 63 = 127, and the largest result is 4095.
int SixBits(unsigned char high, unsigned char low)
{
    return ((high & 0x3F) << 6) | (low & 0x3F);
}

} // namespace

const GormKeyCode g_gormKeyCodes[GORM_KEY_COUNT] = {
    {"anew", 0xA9, 0xB9}, {"save", 0xAA, 0xBA}, {"prev", 0xAB, 0xBB},  {"next", 0xAC, 0xBC},
    {"mous", 0xC1, 0xE1}, {"bpen", 0xC6, 0xE6}, {"rpen", 0xC5, 0xE5},  {"lpen", 0xC4, 0xE4},
    {"gpen", 0xC3, 0xE3}, {"eare", 0xC2, 0xE2}, {"cust", 0xAD, 0xBD},  {"cusp", 0xAE, 0xBE},
    {"orient", 0xA2, 0xB2}, {"board", 0xA1, 0xB1},
};

const unsigned char g_gormetSplitOn[GORM_PACKET_LEN] = {0xDE, 0, 0, 0, 0, 0, 0, 0xDE};
const unsigned char g_gormetSplitOff[GORM_PACKET_LEN] = {0xDF, 0, 0, 0, 0, 0, 0, 0xDF};

GormPosition GormDecodePosition(const unsigned char* packet)
{
    return GormPosition{SixBits(packet[5], packet[6]), SixBits(packet[3], packet[4])};
}

// Gorm has one pen and no tail packet, so 'b' falls through to 10 here like a key code.
int GormPacketKind(const unsigned char* packet)
{
    switch (packet[2]) {
    case GORM_KIND_TOUCH: return 0;
    case GORM_KIND_RELEASE: return 2;
    case GORM_KIND_PRESS: return 6;
    default: return 10;
    }
}

int GormetPacketKind(const unsigned char* packet)
{
    int first;
    switch (packet[2]) {
    case GORM_KIND_TOUCH: first = 0; break;
    case GORM_KIND_RELEASE: first = 2; break;
    case GORM_KIND_PRESS: first = 6; break;
    case GORM_KIND_TAIL: first = 8; break;
    default: return 10;
    }
    // Any header other than EE counts as pen 1: header EE with kind 'a' gives 2 + 1 = 3.
    return packet[0] == GORM_HEADER_PEN2 ? first + 1 : first;
}

int GormPressValue(const unsigned char* packet)
{
    return packet[4];
}

int GormetPressValue(const unsigned char* packet)
{
    // The bytes are unsigned, so the value runs from 0 to 65535: bytes 0x01 and 0x2C give 256 + 44
    // = 300.
    return packet[4] * 256 + packet[5];
}

GormTool GormGuessTool(int value, int eraserMax, int mouseMax)
{
    // The thresholds are tested in this order, so when mouseMax is not above eraserMax, no value
    // yields the mouse.
    if (value <= eraserMax)
        return GORM_TOOL_ERASER;
    if (value <= mouseMax)
        return GORM_TOOL_MOUSE;
    return GORM_TOOL_PEN;
}

const char* GormToolCode(GormTool tool)
{
    switch (tool) {
    case GORM_TOOL_ERASER: return "earh";
    case GORM_TOOL_MOUSE: return "moue";
    default: return "pend";
    }
}

void GormFillKeyMap(std::map<unsigned char, wxString>& map, bool withPen2)
{
    // Entries already in the map for the same byte are overwritten and all others are kept; the
    // map is not cleared first.
    for (const GormKeyCode& key : g_gormKeyCodes) {
        map[key.pen1] = key.code;
        if (withPen2)
            map[key.pen2] = key.code;
    }
}

int GormetKeyZone(int keyIndex, bool split)
{
    return split && keyIndex > 13 ? 2 : 1;
}
