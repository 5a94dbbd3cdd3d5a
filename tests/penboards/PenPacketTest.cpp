// Decoding of the Melk, Melkat and Sabu pen packets, and the pen-button codes
// the companion's settings pick.
#include "CPlexaWorkBase.h"
#include "PenButtonKeys.h"
#include "PenPacket.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace penpacket;

namespace {

using Packet = std::array<unsigned char, 8>;

// A Melk or Melkat packet with its checksum.
Packet Pen(unsigned char head, unsigned char event, unsigned char x1, unsigned char x2,
           unsigned char y1, unsigned char y2)
{
    // Byte 7 is the XOR of bytes 0 to 6, so the XOR of all eight bytes is 0. Byte 1 is always
    // zero, and the event code sits in byte 2 between the head and the four coordinate bytes.
    Packet p{head, 0x00, event, x1, x2, y1, y2, 0};
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return p;
}

// A Sabu report.
Packet Sabu(int a, int d, int event, int quality)
{
    // D is stored with SABU_D_ZERO added, so negative values such as -300 survive the unsigned
    // 16-bit field. A and the raw D are stored low byte first in bytes 1-2 and 3-4. Byte 5 is left
    // 0 because a SABU_BAD_MARK there marks the report broken.
    const int raw = d + SABU_D_ZERO;
    return Packet{SABU_REPORT_ID,       (unsigned char)(a & 0xFF), (unsigned char)(a >> 8),
                  (unsigned char)(raw & 0xFF), (unsigned char)(raw >> 8), 0x00,
                  (unsigned char)event, (unsigned char)quality};
}

} // namespace

// A Melkat point is 16384 minus ((first & 0x7F) << 7 | (second & 0x7F)). For example, x1 0x81 and
// x2 0x80 give 1 << 7 | 0 = 128, so x = 16256, and 0x7F, 0x7F give 16383, so y = 1. Head 0xEE is
// the first pen and 0xAA the second, which yields the ...2 kinds. Codes outside the pen and button
// ones decode as PACKET_KEY and still carry a point.
TEST(MelkatPacket, DecodesKindAndPoint)
{
    struct Case {
        Packet p;
        int kind;
        double x, y;
    };
    const Case cases[] = {
        {Pen(0xEE, 0x81, 0x00, 0x00, 0x00, 0x00), PACKET_TOUCH_DOWN, 16384, 16384},
        {Pen(0xAA, 0x81, 0x00, 0x01, 0x00, 0x02), PACKET_TOUCH_DOWN2, 16383, 16382},
        // Seven bits of each byte count; the top bit is dropped.
        {Pen(0xEE, 0x83, 0x81, 0x80, 0x7F, 0x7F), PACKET_TOUCH_UP, 16384 - 128, 16384 - 16383},
        {Pen(0xAA, 0x83, 0x10, 0x00, 0x20, 0x00), PACKET_TOUCH_UP2, 16384 - 2048, 16384 - 4096},
        {Pen(0xEE, 0x85, 0, 0, 0, 0), PACKET_KIND4, 16384, 16384},
        {Pen(0xAA, 0x87, 0, 0, 0, 0), PACKET_KIND5, 16384, 16384},
        {Pen(0xEE, 0xF8, 0, 0, 0, 0), PACKET_KEY, 16384, 16384},
        // Melk's codes mean nothing to a Melkat board.
        {Pen(0xEE, 0x51, 0, 0, 0, 0), PACKET_KEY, 16384, 16384},
    };
    for (const Case& c : cases) {
        // The -1 fill shows that the decoder writes both the kind and the point for every accepted
        // packet, keys included.
        PenFrame f{-1, {-1, -1}};
        ASSERT_TRUE(DecodeMelkat(c.p.data(), f)) << std::hex << (int)c.p[2];
        EXPECT_EQ(c.kind, f.nKind) << std::hex << (int)c.p[0] << " " << (int)c.p[2];
        EXPECT_EQ(c.x, f.pt.x) << std::hex << (int)c.p[2];
        EXPECT_EQ(c.y, f.pt.y) << std::hex << (int)c.p[2];
    }
}

// A Melk point is ((high & 0x3F) << 6) | (low & 0x3F) and is not inverted. For example, 0x01, 0x02
// gives 64 + 2 = 66, and 0x03, 0x04 gives 192 + 4 = 196. The head does not pick the pen: 0xAA with
// 0x51 is still PACKET_TOUCH_DOWN.
TEST(MelkPacket, DecodesKindAndPoint)
{
    struct Case {
        Packet p;
        int kind;
        double x, y;
    };
    const Case cases[] = {
        // Six bits of the low byte; the high byte above bit 5 falls off.
        {Pen(0xEE, 0x51, 0x41, 0x3F, 0x00, 0x00), PACKET_TOUCH_DOWN, 0x07F, 0},
        {Pen(0xAA, 0x51, 0x3F, 0xFF, 0x3F, 0x3F), PACKET_TOUCH_DOWN, 0xFFF, 0xFFF},
        {Pen(0xEE, 0x61, 0x01, 0x02, 0x03, 0x04), PACKET_TOUCH_UP, 66, 196},
        {Pen(0xAA, 0x85, 0, 0, 0, 0), PACKET_KIND4, 0, 0},
        {Pen(0xEE, 0x87, 0, 0, 0, 0), PACKET_KIND5, 0, 0},
        {Pen(0xEE, 0x81, 0, 0, 0, 0), PACKET_KEY, 0, 0},
        {Pen(0xEE, 0xDA, 0, 0, 0, 0), PACKET_KEY, 0, 0},
    };
    for (const Case& c : cases) {
        PenFrame f{-1, {-1, -1}};
        ASSERT_TRUE(DecodeMelk(c.p.data(), f)) << std::hex << (int)c.p[2];
        EXPECT_EQ(c.kind, f.nKind) << std::hex << (int)c.p[2];
        EXPECT_EQ(c.x, f.pt.x) << std::hex << (int)c.p[3];
        EXPECT_EQ(c.y, f.pt.y) << std::hex << (int)c.p[5];
    }
}

// The three inputs fail for different reasons. The first fails only the checksum, the second only
// the head byte, and the all-zero packet passes the XOR check (0 = 0) but has no valid head. Both
// decoders must refuse each one and leave the -7 frame as it was.
TEST(PenPacket, BrokenPacketsAreDropped)
{
    Packet badSum = Pen(0xEE, 0x81, 1, 2, 3, 4);
    badSum[7] ^= 0x01;
    Packet otherHead = Pen(0xEE, 0x81, 1, 2, 3, 4);
    otherHead[0] = 0xEF;
    otherHead[7] ^= 0xEE ^ 0xEF; // checksum right, first byte wrong
    Packet zeros{};
    for (const Packet& p : {badSum, otherHead, zeros}) {
        PenFrame f{-7, {-7, -7}};
        EXPECT_FALSE(DecodeMelkat(p.data(), f));
        EXPECT_FALSE(DecodeMelk(p.data(), f));
        EXPECT_EQ(-7, f.nKind); // nothing of a dropped packet is used
    }
}

// A report is intact only with SABU_REPORT_ID in byte 0 and no SABU_BAD_MARK in byte 5. Event
// codes map to kinds as the table shows, with 0x69 as KIND4 and 0x65 as KIND5. Every other code,
// inside or outside 0x60 to 0x6A, is PACKET_KEY.
TEST(SabuPacket, ReportChecksAndKinds)
{
    EXPECT_TRUE(SabuReportIntact(Sabu(1000, 0, 0x60, 0).data()));
    Packet wrongId = Sabu(1000, 0, 0x60, 0);
    wrongId[0] = 0x02;
    EXPECT_FALSE(SabuReportIntact(wrongId.data()));
    Packet marked = Sabu(1000, 0, 0x60, 0);
    marked[5] = SABU_BAD_MARK;
    EXPECT_FALSE(SabuReportIntact(marked.data()));

    const struct {
        int event, kind;
    } kinds[] = {{0x60, PACKET_TOUCH_DOWN}, {0x61, PACKET_TOUCH_UP}, {0x65, PACKET_KIND5},
                 {0x69, PACKET_KIND4},      {0x62, PACKET_KEY},      {0x68, PACKET_KEY},
                 {0x5F, PACKET_KEY},        {0x6A, PACKET_KEY}};
    for (const auto& k : kinds)
        EXPECT_EQ(k.kind, SabuKind(k.event)) << std::hex << k.event;

    // 0xABCD checks that byte 2 is the high byte of A. -300 checks that SabuRead takes the
    // SABU_D_ZERO offset back out.
    const SabuSample s = SabuRead(Sabu(0xABCD, -300, 0x61, 200).data());
    EXPECT_EQ(0xABCD, s.nA);
    EXPECT_EQ(-300, s.nD);
    EXPECT_EQ(0x61, s.nEvent);
    EXPECT_EQ(200, s.nQuality);
}

// The cases pin these boundaries. An A below 2048 is accepted even when D jumps 5000 from the
// previous D. With speed first the limit reaches past 2100 but not 2200. From 2048 up, quality 40
// allows a D change of 511 but not 600, quality 90 allows 600 but not 1000, and quality 31 fails
// even with a steady D. A = D = 0 is refused even with speed first and quality 255.
TEST(SabuPacket, AcceptanceRulesInOrder)
{
    struct Case {
        const char* what;
        int a, d, previousD, quality;
        bool speedFirst, accepted;
    };
    const Case cases[] = {
        {"short A, any quality", 1000, 0, 5000, 0, false, true},
        {"A 3000, quality 40, D jumps 600", 3000, 600, 0, 40, false, false},
        {"A 3000, quality 90, D jumps 600", 3000, 600, 0, 90, false, true},
        {"A 3000, quality 40, D steps 511", 3000, -511, 0, 40, false, true},
        {"A 3000, quality 31, D steady", 3000, 0, 0, 31, false, false},
        {"A 3000, quality 90, D jumps 1000", 3000, 1000, 0, 90, false, false},
        {"speed first, A 2100", 2100, 4000, 0, 0, true, true},
        {"speed first, A 2200", 2200, 4000, 0, 0, true, false},
        {"no speed first, A 2100", 2100, 4000, 0, 0, false, false},
        {"A 2047", 2047, 4000, 0, 0, false, true},
        {"A 2048", 2048, 4000, 0, 0, false, false},
        {"A = D = 0 has no direction", 0, 0, 0, 255, true, false},
    };
    for (const Case& c : cases) {
        SabuSample s{c.a, c.d, 0x60, c.quality};
        EXPECT_EQ(c.accepted, SabuAccepts(s, c.previousD, c.speedFirst)) << c.what;
    }
}

// The length is sqrt(A² + D²) and the angle is 45 degrees plus atan(D / A). For example, (1000,
// 1000) gives a length of 1414.2 at 90 degrees, so (0, 1414.2). (0, 500) gives 500 at 135 degrees,
// so (-353.6, 353.6).
TEST(SabuPacket, TurnsTheMeasurementsIntoBoardPoints)
{
    struct Case {
        int a, d;
        double x, y;
    };
    const double h = 1000 * std::sqrt(0.5);
    const Case cases[] = {
        {1000, 0, h, h},
        // Positive D turns the point toward the y axis.
        {1000, 1000, 0.0, 1000 * std::sqrt(2.0)},
        {1000, -1000, 1000 * std::sqrt(2.0), 0.0},
        // A = 0: the quotient is infinite and the angle a right one.
        {0, 500, -500 * std::sqrt(0.5), 500 * std::sqrt(0.5)},
        {0, -500, 500 * std::sqrt(0.5), -500 * std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        BoardPoint pt{-1, -1};
        ASSERT_TRUE(SabuRotate(c.a, c.d, pt)) << c.a << "," << c.d;
        EXPECT_NEAR(c.x, pt.x, 0.05) << c.a << "," << c.d;
        EXPECT_NEAR(c.y, pt.y, 0.05) << c.a << "," << c.d;
    }
    // Without any direction SabuRotate returns false and does not write the point.
    BoardPoint untouched{-1, -1};
    EXPECT_FALSE(SabuRotate(0, 0, untouched));
    EXPECT_EQ(-1, untouched.x);
    EXPECT_EQ(-1, untouched.y);
}

// The weight falls linearly as 0.4 - 0.3 * |D| / 9500 and is the same for both signs. For example,
// D 4750 gives 0.4 - 0.15 = 0.25. At 20000 the formula would give about -0.23, so it is held at 0.
TEST(SabuPacket, SmoothingFollowsTheDistanceFromTheMiddleLine)
{
    EXPECT_DOUBLE_EQ(0.4, SabuSmoothing(0));
    EXPECT_NEAR(0.1, SabuSmoothing(9500), 1e-12);
    EXPECT_NEAR(0.1, SabuSmoothing(-9500), 1e-12);
    EXPECT_NEAR(0.25, SabuSmoothing(4750), 1e-12);
    // Far off the middle line the weight stops at 0 instead of going negative.
    EXPECT_EQ(0.0, SabuSmoothing(20000));
    EXPECT_EQ(0.0, SabuSmoothing(-16384));
}

// Is_Default 1 gives the default pair whatever the indices are. Is_Default 0 maps each index to a
// code, where 0, 3, 4, 6 and 10 are shown accepted and -1 and 11 refused. One bad index, or an
// Is_Default other than 0 or 1, leaves both codes unchanged, and Resolve returns true only when it
// changed them.
TEST(PenButtonKeys, SettingsPickTheCodes)
{
    struct Case {
        int isDefault, front, back;
        const char* frontCode; // null: the codes stay as they were
        const char* backCode;
    };
    const Case cases[] = {
        {1, 6, 11, "elfc", "elbc"},
        {0, 0, 0, "anew", "anew"},
        {0, 4, 6, "moue", "earh"},
        {0, 10, 3, "pend", "next"},
        {0, 6, 11, nullptr, nullptr},
        {0, -1, 0, nullptr, nullptr},
        {0, 11, 0, nullptr, nullptr},
        {0, 0, -1, nullptr, nullptr},
        {2, 0, 0, nullptr, nullptr},
        {-1, 0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // "keep" is a marker that shows a pointer Resolve did not touch.
        const char* f = "keep";
        const char* b = "keep";
        const bool changed = CPenButtonKeys::Resolve(c.isDefault, c.front, c.back, f, b);
        EXPECT_EQ(c.frontCode != nullptr, changed) << c.isDefault << " " << c.front << " " << c.back;
        EXPECT_STREQ(c.frontCode ? c.frontCode : "keep", f) << c.front;
        EXPECT_STREQ(c.backCode ? c.backCode : "keep", b) << c.back;
    }
}
