// Decoding of the Gorm and Gormet packets: position, kind per pen, press
// values, the tool a press value stands for, the key codes of both pens and
// the key zones of the split mode.
#include "GormPacket.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

using Packet = std::array<unsigned char, GORM_PACKET_LEN>;

// Bytes not given stay zero, and the last of the first eight bytes becomes the XOR of bytes 0 to
// 6, which is the checksum the decoders accept.
Packet Raw(std::initializer_list<unsigned char> first7)
{
    Packet p{};
    int i = 0;
    for (unsigned char b : first7)
        p[i++] = b;
    for (int k = 0; k < 7; ++k)
        p[7] ^= p[k];
    return p;
}

} // namespace

// x is built from bytes 5 and 6 and y from bytes 3 and 4, high six bits first: 0x01 0x02 0x03 0x04
// gives y = 1*64+2 = 66 and x = 3*64+4 = 196, and 0x3F in all four gives 63*64+63 = 4095.
TEST(GormPacket, PositionTakesSixBitsOfEachCoordinateByte)
{
    struct Case {
        Packet p;
        int x, y;
    } cases[] = {
        {Raw({0xAA, 0x00, 'Q', 0x01, 0x02, 0x03, 0x04}), 196, 66},
        {Raw({0xAA, 0x00, 'Q', 0x3F, 0x3F, 0x3F, 0x3F}), GORM_COORD_MAX, GORM_COORD_MAX},
        {Raw({0xAA, 0x00, 'Q', 0x00, 0x00, 0x00, 0x00}), 0, 0},
        // The two top bits of every coordinate byte are not part of it.
        {Raw({0xEE, 0x00, 'b', 0xC1, 0x82, 0x43, 0xC4}), 196, 66},
        {Raw({0xAA, 0x00, 'Q', 0xFF, 0xFF, 0xFF, 0xFF}), GORM_COORD_MAX, GORM_COORD_MAX},
    };
    for (const Case& c : cases) {
        GormPosition pos = GormDecodePosition(c.p.data());
        EXPECT_EQ(c.x, pos.x) << int(c.p[5]) << " " << int(c.p[6]);
        EXPECT_EQ(c.y, pos.y) << int(c.p[3]) << " " << int(c.p[4]);
    }
}

// Gorm maps 'Q', 'a' and 'P' to 0, 2 and 6 and everything else to 10. Gormet adds 1 for header
// 0xEE (pen 2) and makes 'b' kind 8 or 9, while key bytes and unknown kinds stay at 10.
TEST(GormPacket, KindsFollowTheKindByteAndForGormetThePen)
{
    struct Case {
        unsigned char header, kind;
        int gorm, gormet;
    } cases[] = {
        {0xAA, 'Q', 0, 0},  {0xEE, 'Q', 0, 1},  {0xAA, 'a', 2, 2},  {0xEE, 'a', 2, 3},
        {0xAA, 'P', 6, 6},  {0xEE, 'P', 6, 7},  {0xAA, 'b', 10, 8}, {0xEE, 'b', 10, 9},
        {0xAA, 0xA9, 10, 10}, {0xEE, 0xB9, 10, 10}, {0xAA, 'q', 10, 10}, {0xAA, 0x00, 10, 10},
    };
    for (const Case& c : cases) {
        Packet p = Raw({c.header, 0, c.kind, 0, 0, 0, 0});
        EXPECT_EQ(c.gorm, GormPacketKind(p.data())) << std::hex << int(c.header) << " " << int(c.kind);
        EXPECT_EQ(c.gormet, GormetPacketKind(p.data())) << std::hex << int(c.header) << " " << int(c.kind);
    }
    EXPECT_FALSE(GormetIsPen2(0));
    EXPECT_TRUE(GormetIsPen2(9));
    EXPECT_FALSE(GormetIsPen2(10)) << "a key packet belongs to no pen";
    // Only the touch kinds 0, 1, 8 and 9 count as touches; lifts, press values and key packets do
    // not.
    for (int kind : {0, 1, 8, 9})
        EXPECT_TRUE(GormetIsTouch(kind)) << kind;
    for (int kind : {2, 3, 6, 7, 10})
        EXPECT_FALSE(GormetIsTouch(kind)) << kind;
}

TEST(GormPacket, PressValueIsOneByteOnGormAndTwoOnGormet)
{
    // Gorm reads byte 4 alone, while Gormet reads bytes 4 and 5 high byte first: 0x01*256 + 0x2C =
    // 300, and 0xFFFF gives 65535.
    Packet p = Raw({0xAA, 0, 'P', 0, 0x01, 0x2C, 0});
    EXPECT_EQ(0x01, GormPressValue(p.data()));
    EXPECT_EQ(300, GormetPressValue(p.data()));
    Packet top = Raw({0xAA, 0, 'P', 0, 0xFF, 0xFF, 0});
    EXPECT_EQ(255, GormPressValue(top.data()));
    EXPECT_EQ(65535, GormetPressValue(top.data()));
}

// The eraser wins when the value is at or below its threshold. Otherwise the mouse wins at or
// below its threshold, and anything above both is the pen; that order gives 40 with thresholds 50
// and 20 to the eraser.
TEST(GormPacket, ToolGuessHonoursBothThresholdsInclusively)
{
    struct Case {
        int value, eraser, mouse;
        GormTool tool;
        const char* code;
    } cases[] = {
        {30, 30, 90, GORM_TOOL_ERASER, "earh"},
        {0, 30, 90, GORM_TOOL_ERASER, "earh"},
        {31, 30, 90, GORM_TOOL_MOUSE, "moue"},
        {90, 30, 90, GORM_TOOL_MOUSE, "moue"},
        {91, 30, 90, GORM_TOOL_PEN, "pend"},
        // Thresholds left at 0 (no settings): only a zero press is the eraser.
        {0, 0, 0, GORM_TOOL_ERASER, "earh"},
        {1, 0, 0, GORM_TOOL_PEN, "pend"},
        // A mouse threshold below the eraser's leaves no mouse band.
        {40, 50, 20, GORM_TOOL_ERASER, "earh"},
        {51, 50, 20, GORM_TOOL_PEN, "pend"},
    };
    for (const Case& c : cases) {
        GormTool t = GormGuessTool(c.value, c.eraser, c.mouse);
        EXPECT_EQ(c.tool, t) << c.value << " " << c.eraser << " " << c.mouse;
        EXPECT_STREQ(c.code, GormToolCode(t));
    }
}

// Pen 2's bytes move the high nibble from A to B and from C to E (0xA9 to 0xB9, 0xC1 to 0xE1). The
// pen-2 map holds both pens' 14 keys, while the pen-1 map holds none of pen 2's bytes.
TEST(GormPacket, KeyMapsGiveEachPenItsOwnCodes)
{
    std::map<unsigned char, wxString> one, two;
    GormFillKeyMap(one, false);
    GormFillKeyMap(two, true);
    ASSERT_EQ(14u, one.size());
    ASSERT_EQ(28u, two.size()) << "pen 2's bytes never collide with pen 1's";
    struct Case {
        unsigned char byte;
        const char* code;
        bool pen2;
    } cases[] = {
        {0xA9, "anew", false}, {0xB9, "anew", true},   {0xAA, "save", false}, {0xBA, "save", true},
        {0xC1, "mous", false}, {0xE1, "mous", true},   {0xC6, "bpen", false}, {0xE6, "bpen", true},
        {0xC2, "eare", false}, {0xE2, "eare", true},   {0xAE, "cusp", false}, {0xBE, "cusp", true},
        {0xA2, "orient", false}, {0xB2, "orient", true}, {0xA1, "board", false}, {0xB1, "board", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(two.count(c.byte)) << std::hex << int(c.byte);
        EXPECT_EQ(wxString(c.code), two[c.byte]);
        EXPECT_EQ(!c.pen2, one.count(c.byte) == 1) << std::hex << int(c.byte);
    }
}

// Zone 2 applies only in split mode and only to key numbers from 14 upwards; without split mode
// even key 20 stays in zone 1.
TEST(GormPacket, SplitModeSendsKeysAbove13ToZone2)
{
    EXPECT_EQ(2, GormetKeyZone(20, true));
    EXPECT_EQ(2, GormetKeyZone(14, true));
    EXPECT_EQ(1, GormetKeyZone(13, true));
    EXPECT_EQ(1, GormetKeyZone(0, true));
    EXPECT_EQ(1, GormetKeyZone(20, false));
}
