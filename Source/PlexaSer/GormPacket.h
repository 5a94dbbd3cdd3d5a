// The 8-byte packets of the Gorm and Gormet pen boards, decoded without side
// effects: the packet kind, the 12-bit pen position, the press value, the
// tool a press value stands for, the hardware key codes of both pens and the
// two Gormet split-mode commands.
//
// Packet: header (AA pen 1, EE pen 2), unused, kind ('Q' touch, 'a' release,
// 'P' press value, 'b' touch with release pending, else a key code), y high
// six bits, y low six bits, x high six bits, x low six bits, XOR of bytes 0
// to 6. A Gorm press-value packet carries its value in byte 4; a Gormet one
// carries it in bytes 4 (high) and 5 (low).
#ifndef SLATEWICK_GORMPACKET_H
#define SLATEWICK_GORMPACKET_H

#include <wx/string.h>

#include <map>

enum {
    GORM_PACKET_LEN = 8,
    GORM_HEADER_PEN1 = 0xAA,
    GORM_HEADER_PEN2 = 0xEE,
    GORM_KIND_TOUCH = 'Q',
    GORM_KIND_RELEASE = 'a',
    GORM_KIND_PRESS = 'P',
    GORM_KIND_TAIL = 'b',
    // The largest board coordinate (12 bits).
    GORM_COORD_MAX = 4095,
    // Hardware key codes per pen.
    GORM_KEY_COUNT = 14,
};

struct GormPosition {
    int x;
    int y;
};

// x from bytes 5 and 6, y from bytes 3 and 4, six bits of each.
GormPosition GormDecodePosition(const unsigned char* packet);

// Gorm's packet kind: 'Q' 0, 'a' 2, 'P' 6, anything else 10 (a key code).
int GormPacketKind(const unsigned char* packet);

// Gormet's packet kind: 'Q' 0/1, 'a' 2/3, 'P' 6/7, 'b' 8/9 (the first of a
// pair for pen 1, header AA; the second for pen 2), anything else 10.
int GormetPacketKind(const unsigned char* packet);

// Whether a Gormet kind belongs to pen 2.
inline bool GormetIsPen2(int kind)
{
    return kind >= 0 && kind <= 9 && (kind & 1) != 0;
}

// Whether a Gormet kind is a touch (pen down or moving: 'Q' or 'b').
inline bool GormetIsTouch(int kind)
{
    return kind == 0 || kind == 1 || kind == 8 || kind == 9;
}

// The press value: Gorm byte 4 (0..255); Gormet byte 4 * 256 + byte 5.
int GormPressValue(const unsigned char* packet);
int GormetPressValue(const unsigned char* packet);

// The tool a press value stands for: at or below the eraser threshold the
// eraser, above it and at or below the mouse threshold the mouse, above
// that the pen.
enum GormTool {
    GORM_TOOL_ERASER,
    GORM_TOOL_MOUSE,
    GORM_TOOL_PEN,
};
GormTool GormGuessTool(int value, int eraserMax, int mouseMax);

// The four-letter code the companion software is told for a tool:
// "earh", "moue", "pend".
const char* GormToolCode(GormTool tool);

// One hardware key: its code for the companion software and its byte in
// pen 1's and pen 2's key packets.
struct GormKeyCode {
    const char* code;
    unsigned char pen1;
    unsigned char pen2;
};
extern const GormKeyCode g_gormKeyCodes[GORM_KEY_COUNT];

// Fills `map` with pen 1's key bytes, and pen 2's as well when asked.
void GormFillKeyMap(std::map<unsigned char, wxString>& map, bool withPen2);

// The soft-key zone a key index is pressed in: 1, or 2 for indices above
// 13 while the split mode is on.
int GormetKeyZone(int keyIndex, bool split);

// The Gormet commands, 8 bytes each: split mode on (DE ... DE) and off
// (DF ... DF).
extern const unsigned char g_gormetSplitOn[GORM_PACKET_LEN];
extern const unsigned char g_gormetSplitOff[GORM_PACKET_LEN];

#endif
