// Decoding of the 8-byte pen packets of the Melk, Melkat and Sabu boards.
// Pure functions: the bytes of one packet become a decoded frame (its kind
// and its board point); what the frame does to the pointer, the keys and the
// companion is the board classes' business.
#ifndef SLATEWICK_PENPACKET_H
#define SLATEWICK_PENPACKET_H

#include "CConversionBase.h"

namespace penpacket {

enum {
    PEN_PACKET_LEN = 8,
    PEN_FIRST = 0xEE,  // first byte of a first-pen packet
    PEN_SECOND = 0xAA, // first byte of a second-pen packet
};

// Event codes (byte 2) of the Melk and Melkat packets.
enum PenEvent {
    MELK_DOWN = 0x51,
    MELK_UP = 0x61,
    MELKAT_DOWN = 0x81,
    MELKAT_UP = 0x83,
    PEN_FRONT_BUTTON = 0x85,
    PEN_BACK_BUTTON = 0x87,
};

// One decoded packet: the dispatch kind of the read loop (PacketKind) and the
// pen's position in board units.
struct PenFrame {
    int nKind;
    BoardPoint pt;
};

// A Melk or Melkat packet is whole: it starts with 0xEE or 0xAA and byte 7 is
// the XOR of bytes 0 to 6.
bool PenPacketIntact(const unsigned char* p);

// Kinds: pen down/moving 0 (first pen) or 1 (second pen), pen up 2 or 3,
// front button 4, back button 5, anything else a hardware key (10).
int MelkKind(const unsigned char* p);
int MelkatKind(const unsigned char* p);

// Melk: 12-bit values, six bits from each byte of the pair.
BoardPoint MelkPoint(const unsigned char* p);
// Melkat: 14-bit values counted down from 0x4000, seven bits from each byte.
BoardPoint MelkatPoint(const unsigned char* p);

// A Melk or Melkat packet of a pen still down (either board's down code).
bool MelkatPenDown(const unsigned char* p);

// Whole packets decoded; false (out untouched) for a packet that is not whole.
bool DecodeMelk(const unsigned char* p, PenFrame& out);
bool DecodeMelkat(const unsigned char* p, PenFrame& out);

// ---------------------------------------------------------------- Sabu

enum SabuEvent {
    SABU_REPORT_ID = 0x03,
    SABU_BAD_MARK = 0xA0, // byte 5 of a report the board marks unusable
    SABU_DOWN = 0x60,
    SABU_UP = 0x61,
    SABU_BACK_BUTTON = 0x65,
    SABU_FRONT_BUTTON = 0x69,
    SABU_D_ZERO = 0x4000, // the raw value of D = 0
};

// The raw measurements of one Sabu report.
struct SabuSample {
    int nA;       // unsigned 16-bit measurement
    int nD;       // signed, raw value - 0x4000
    int nEvent;   // byte 6
    int nQuality; // byte 7, higher is steadier
};

// Report id 0x03 and byte 5 not 0xA0.
bool SabuReportIntact(const unsigned char* p);
SabuSample SabuRead(const unsigned char* p);
// A Sabu report of the pen still down (byte 6 0x60).
bool SabuPenDown(const unsigned char* p);
// 0x60 down 0, 0x61 up 2, 0x69 front 4, 0x65 back 5, anything else 10.
int SabuKind(int event);

// Whether a sample is steady enough to use, given the D of the report before
// it: speed-first and A < 2200; quality > 31 and a D step under 512;
// quality > 79 and a D step under 1000; or A < 2048. A = D = 0 has no
// direction and is never used.
bool SabuAccepts(const SabuSample& s, int previousD, bool speedFirst);

// (A, D) turned by about 45 degrees into board units; false for A = D = 0.
bool SabuRotate(int a, int d, BoardPoint& out);

// The weight of the newest point in the injector's smoothing: 0.4 for a pen
// on the middle line (D = 0), falling to 0.1 at |D| = 9500, never below 0.
double SabuSmoothing(int d);

} // namespace penpacket

#endif
