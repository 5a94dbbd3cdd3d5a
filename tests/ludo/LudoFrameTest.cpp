// The Ludo frame's packets without a board: commands and checksums, the
// sub-unit position and size of a touch report, tool sizes, the tuning
// table, the handshake's replies, the threshold measurement and the B2 hold.
#include "LudoFrame.h"
#include "LudoPackets.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using ludotest::Packet;
using ludotest::Reply;
using ludotest::Report;

// Every command is the header EE CC, the code at byte 2, zeros after it and a checksum in byte 15.
// The table pins the checksum that each code must produce.
TEST(LudoCommand, CarriesTheHeaderCodeAndTheChecksumsTheBoardExpects)
{
    struct Case {
        unsigned char code;
        unsigned char checksum;
    } cases[] = {{ludo::CMD_START, 0xD2},      {ludo::CMD_OPEN, 0x62},
                 {ludo::CMD_ACK, 0xC9},        {ludo::CMD_GESTURE_ON, 0x89},
                 {ludo::CMD_GESTURE_OFF, 0x8E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Packet p;
        // Filling the packet with 0x55 first shows that MakeCommand writes all sixteen bytes,
        // padding included, and not only the ones it sets.
        p.fill(0x55);
        ludo::MakeCommand(p.data(), c.code);
        Packet want{};
        // The comma operators set all four bytes in one statement, and every other byte of want
        // stays zero.
        want[0] = 0xEE, want[1] = 0xCC, want[2] = c.code, want[15] = c.checksum;
        EXPECT_EQ(p, want);
        EXPECT_TRUE(ludo::ChecksumOk(p.data()));
    }
    // In the three-argument form, the two parameters go to bytes 3 and 4.
    Packet tune;
    ludo::MakeCommand(tune.data(), ludo::CMD_TUNE, 0x0D, 0x07);
    EXPECT_EQ(tune[3], 0x0D);
    EXPECT_EQ(tune[4], 0x07);
    // The checksum is the XOR of bytes 0 to 14. Here only the header, the code and the two
    // parameters are nonzero.
    EXPECT_EQ(tune[15], 0xEE ^ 0xCC ^ 0xF5 ^ 0x0D ^ 0x07);
}

// ChecksumOk compares byte 15 with the XOR of the other bytes and does not check the header. So a
// packet with a different first byte passes once its checksum is recomputed.
TEST(LudoChecksum, AnyChangedByteFailsTheCheckButTheHeaderIsNotRequired)
{
    Packet p = Report(0xB1, 0x100, 10, 0x105, 10, 0x200, 3, 0x204, 9);
    ASSERT_TRUE(ludo::ChecksumOk(p.data()));
    // Flipping the low bit of any byte, the checksum included, changes the XOR, so every position
    // must fail.
    for (int i = 0; i < ludo::PACKET_LEN; ++i) {
        Packet bad = p;
        bad[i] ^= 0x01;
        EXPECT_FALSE(ludo::ChecksumOk(bad.data())) << "byte " << i;
    }
    Packet headless = p;
    headless[0] = 0x12;
    headless[15] = ludo::Checksum(headless.data());
    EXPECT_TRUE(ludo::ChecksumOk(headless.data()));
}

// Each case gives edges X1 and X2 and the intensity beside each one. The result is the board unit
// times 256 plus a fraction byte. In the first case, 0x100 is 256 and half of span 5 is 2, giving
// 258; equal intensities of 10 and 10 give a fraction of 255*10/20 = 127.
TEST(LudoTouch, XTakesTheMiddleOfTheSpanAndTheFractionByParity)
{
    struct Case {
        const char* what;
        int x1, ax, x2, bx;
        double x;
    } cases[] = {
        {"odd span 5: fraction 255*10/20 = 127", 0x100, 10, 0x105, 10, 258 * 256 + 127},
        {"even span 4, fraction bit 7 clear: one unit back", 0x100, 10, 0x104, 10, 257 * 256 + 253},
        {"even span 4, fraction 200 (bit 7 set)", 0x100, 200, 0x104, 55, 258 * 256 + 74},
        {"no span: fraction 0 whatever the intensities", 0x200, 200, 0x200, 10, 0x200 * 256},
        {"no intensity at all: fraction 0", 0x100, 0, 0x103, 0, 0x101 * 256},
        {"edges reversed: the half span is still added to X1", 0x105, 10, 0x100, 10, 0x107 * 256 + 127},
        {"half span beyond a byte wraps", 0, 10, 0x202, 10, 0 * 256 + 253},
        {"all intensity beside X1", 0x100, 255, 0x101, 0, 0x100 * 256 + 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the x fields are given here, so y keeps Report's defaults.
        ludo::Touch t = ludo::DecodeTouch(Report(0xB0, c.x1, c.ax, c.x2, c.bx).data());
        EXPECT_EQ(t.x, c.x);
    }
}

// The same middle-and-fraction rule applies on y, but without the parity adjustment: spans 4 and 5
// both land on 0x102 plus 127. With no span, y still takes a fraction, here 255*9/10 = 229. Zero
// intensities give 0.
TEST(LudoTouch, YHasNoParityRule)
{
    struct Case {
        int y1, ay, y2, by;
        double y;
    } cases[] = {
        {0x100, 10, 0x104, 10, 0x102 * 256 + 127},
        {0x100, 10, 0x105, 10, 0x102 * 256 + 127},
        {0x300, 9, 0x300, 1, 0x300 * 256 + 229},
        {0x300, 0, 0x301, 0, 0x300 * 256},
    };
    for (const Case& c : cases) {
        ludo::Touch t = ludo::DecodeTouch(Report(0xB0, 0, 0, 0, 0, c.y1, c.ay, c.y2, c.by).data());
        EXPECT_EQ(t.y, c.y) << c.y1 << ".." << c.y2;
    }
}

// The size is the diagonal of the rectangle between the x and y edges, truncated. A 3 by 4
// rectangle gives 5 in either edge order, and 1 by 1 gives 1.
TEST(LudoTouch, SizeIsTheTruncatedDiagonalOfTheCoveredRectangle)
{
    struct Case {
        int x1, x2, y1, y2;
        int diag;
    } cases[] = {
        {100, 103, 200, 204, 5},
        {103, 100, 204, 200, 5},
        {100, 101, 100, 101, 1},  // sqrt 2
        {0, 0, 0, 0, 0},
        {0, 0xFFFF, 0, 0xFFFF, 92680}, // no overflow at the largest span
    };
    // At 65535 on both axes the sum of the squares is about 8.6e9, beyond a 32-bit int.
    // sqrt(2)*65535 truncates to 92680.
    for (const Case& c : cases) {
        ludo::Touch t = ludo::DecodeTouch(Report(0xB1, c.x1, 1, c.x2, 1, c.y1, 1, c.y2, 1).data());
        EXPECT_EQ(t.diag, c.diag) << c.x1 << " " << c.x2 << " " << c.y1 << " " << c.y2;
        EXPECT_EQ(t.kind, 0xB1);
    }
}

// PacketKindOf maps the code byte to the base loop's dispatch value. B0 through BF are touches
// (0), AA is the release (2), and everything else, AF and C0 included, gets 10.
TEST(LudoKind, TouchReleaseAndEverythingElseAsAKey)
{
    struct Case {
        unsigned char kind;
        int packetKind;
    } cases[] = {{0xB0, 0}, {0xB1, 0}, {0xB2, 0}, {0xBF, 0}, {0xAA, 2},
                 {0xAF, 10}, {0xC0, 10}, {0x00, 10}, {0xA9, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(ludo::PacketKindOf(c.kind), c.packetKind) << std::hex << int(c.kind);
}

TEST(LudoTool, PenBoundIsInclusiveEraserBoundExclusive)
{
    struct Case {
        int diag;
        ludo::Tool tool;
    } cases[] = {{0, ludo::TOOL_PEN},   {6, ludo::TOOL_PEN},    {7, ludo::TOOL_MOUSE},
                 {12, ludo::TOOL_MOUSE}, {13, ludo::TOOL_ERASER}, {1000000, ludo::TOOL_ERASER}};
    // With bounds 30 and 60, sizes up to 6 are a pen, 7 through 12 a mouse, and 13 or more an
    // eraser.
    for (const Case& c : cases)
        EXPECT_EQ(ludo::ToolForSize(c.diag, 30, 60), c.tool) << "diag " << c.diag;
    EXPECT_STREQ(ludo::ToolCode(ludo::TOOL_PEN), "pend");
    EXPECT_STREQ(ludo::ToolCode(ludo::TOOL_ERASER), "earh");
    EXPECT_STREQ(ludo::ToolCode(ludo::TOOL_MOUSE), "moue");
}

// ChooseTuning takes the board type and the request's bytes 4 and 5, writes the two tuning
// parameters, and returns whether to send them. Adding 128 sets a parameter's top bit.
TEST(LudoTuning, RowsOfTheTypeDecideByTheRequestBytes)
{
    struct Case {
        const char* what;
        int type, w4, w5;
        bool tunedBefore;
        bool send;
        int p1, p2;
    } cases[] = {
        {"plain request: first row of type 20", 20, 0, 0, false, true, 13, 7},
        {"type 19 is not in the table", 19, 3, 4, false, true, 12, 7},
        {"w4 = a, w5 = 0", 20, 13, 0, false, true, 13 + 128, 7},
        {"w4 = a, w5 = type", 20, 13, 20, false, true, 13 + 128, 7 + 128},
        {"w4 = a of the second row", 20, 12, 0, false, true, 12 + 128, 8},
        {"w4 = type: b - 128, b", 20, 20, 9, false, true, 7 + 128, 7},
        {"w4 = a but w5 neither: no row decides, not sent", 20, 13, 5, false, false, 12, 8},
        {"no row decides after a tuning: sent again", 20, 13, 5, true, true, 12, 8},
        {"no row decides, w4 = a of the last row", 20, 12, 5, true, true, 12 + 128, 8},
        {"single-row type", 11, 6, 11, false, true, 6 + 128, 5 + 128},
        {"last table row", 24, 0, 0, false, true, 15, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting values are sentinels that every case overwrites. This shows the outputs are
        // written even when the result is false.
        unsigned char p1 = 0x55, p2 = 0x66;
        EXPECT_EQ(ludo::ChooseTuning(c.type, c.w4, c.w5, c.tunedBefore, p1, p2), c.send);
        EXPECT_EQ(p1, c.p1);
        EXPECT_EQ(p2, c.p2);
    }
}

// Type 99 has no rows, so the parameters stay as they were. Only a previous tuning makes the
// function send them again.
TEST(LudoTuning, ATypeWithoutRowsKeepsTheLastValues)
{
    unsigned char p1 = 0x0D, p2 = 0x07;
    EXPECT_FALSE(ludo::ChooseTuning(99, 0, 0, false, p1, p2));
    EXPECT_TRUE(ludo::ChooseTuning(99, 0, 0, true, p1, p2));
    EXPECT_EQ(p1, 0x0D);
    EXPECT_EQ(p2, 0x07);
}

// The handshake only tracks state and returns a step; the caller writes whatever that step asks
// for.
TEST(LudoHandshake, TypeThenTuningRequestAsksForTheTuningCommand)
{
    ludo::Handshake h;
    EXPECT_EQ(h.OnReply(Reply(0xD0, 'W', 0, 0).data()), ludo::Handshake::STEP_NONE)
        << "a tuning request before the type is ignored";
    // The '[' reply carries the board type in byte 4, and 0x14 is type 20.
    EXPECT_EQ(h.OnReply(Reply(0xD0, '[', 0x14).data()), ludo::Handshake::STEP_NONE);
    EXPECT_EQ(h.Type(), 0x14);
    // Once the type is known, a plain 'W' request picks the first row of type 20. This is the F5
    // 0D 07 tuning that the board test expects to be written.
    EXPECT_EQ(h.OnReply(Reply(0xD0, 'W', 0, 0).data()), ludo::Handshake::STEP_SEND_TUNING);
    EXPECT_EQ(h.P1(), 0x0D);
    EXPECT_EQ(h.P2(), 0x07);
    EXPECT_TRUE(h.Tuned());
    // A request no row decides repeats the tuning with the last row's values.
    EXPECT_EQ(h.OnReply(Reply(0xD0, 'W', 13, 5).data()), ludo::Handshake::STEP_SEND_TUNING);
    EXPECT_EQ(h.P1(), 12);
    EXPECT_EQ(h.P2(), 8);
    // A CF reply ends the handshake.
    EXPECT_EQ(h.OnReply(Reply(0xCF).data()), ludo::Handshake::STEP_DONE);
}

// An F8 '5' reply asks for an acknowledge. AckSent records whether the write succeeded, so a
// failed write leaves the request open.
TEST(LudoHandshake, AcknowledgeOnceUntilTheBoardRestarts)
{
    ludo::Handshake h;
    EXPECT_EQ(h.OnReply(Reply(0xF8, '5').data()), ludo::Handshake::STEP_SEND_ACK);
    h.AckSent(false);
    EXPECT_FALSE(h.Awaiting()) << "an acknowledge that was not written is asked for again";
    EXPECT_EQ(h.OnReply(Reply(0xF8, '5').data()), ludo::Handshake::STEP_SEND_ACK);
    h.AckSent(true);
    EXPECT_TRUE(h.Awaiting());
    // Once acknowledged, a repeat of the same request is not answered again.
    EXPECT_EQ(h.OnReply(Reply(0xF8, '5').data()), ludo::Handshake::STEP_NONE);
    EXPECT_EQ(h.OnReply(Reply(0xC0).data()), ludo::Handshake::STEP_NONE);
    EXPECT_FALSE(h.Awaiting()) << "C0 starts the exchange over";
    EXPECT_EQ(h.OnReply(Reply(0xF8, '5').data()), ludo::Handshake::STEP_SEND_ACK);
    // F8 with another byte and unrelated replies change nothing, while F8 ';' finishes the
    // handshake.
    EXPECT_EQ(h.OnReply(Reply(0xF8, 'x').data()), ludo::Handshake::STEP_NONE);
    EXPECT_EQ(h.OnReply(Reply(0xB1).data()), ludo::Handshake::STEP_NONE);
    EXPECT_EQ(h.OnReply(Reply(0xF8, ';').data()), ludo::Handshake::STEP_DONE);
}

// OnEmptyRead counts reads that returned nothing while an acknowledge is awaited. On the third one
// it returns true, restarts the count and drops the awaiting flag, so the request is asked again.
TEST(LudoHandshake, EveryThirdEmptyReadAsksAgain)
{
    ludo::Handshake h;
    h.OnReply(Reply(0xF8, '5').data());
    h.AckSent(true);
    std::vector<bool> again;
    for (int i = 0; i < 6; ++i)
        again.push_back(h.OnEmptyRead());
    EXPECT_EQ(again, (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_FALSE(h.Awaiting());
    // A reply in between starts the count over.
    h.OnEmptyRead();
    h.OnEmptyRead();
    // C0 restarts the count, so the next empty read is again the first of three.
    h.OnReply(Reply(0xC0).data());
    EXPECT_FALSE(h.OnEmptyRead());
}

// Start(2) opens a window of 3 to 20. Sizes outside it are ignored and not counted.
TEST(LudoMeasurement, ThirtyAcceptedSizesThenTheMeanAtTheNextReport)
{
    ludo::Measurement m;
    ASSERT_TRUE(m.Start(2));
    EXPECT_EQ(m.Min(), 3);
    EXPECT_EQ(m.Max(), 20);
    int mean = -1;
    long long sum = 0;
    // The sizes cycle through 5..20 and then 5..18, summing 200 plus 161. The expected mean is
    // therefore 361 / 30 = 12 by integer division.
    for (int i = 0; i < 30; ++i) {
        int size = 5 + i % 16; // 5..20
        sum += size;
        EXPECT_FALSE(m.Offer(2, mean)) << "below the preset: not a sample";
        EXPECT_FALSE(m.Offer(21, mean)) << "above the preset: not a sample";
        EXPECT_FALSE(m.Offer(size, mean));
    }
    EXPECT_EQ(m.Count(), 30);
    // The report after the thirtieth sample only triggers the result; its own size is neither
    // checked nor added.
    ASSERT_TRUE(m.Offer(500, mean)) << "the 31st report ends it whatever its size";
    EXPECT_EQ(mean, sum / 30);
    EXPECT_FALSE(m.Running());
    EXPECT_FALSE(m.Offer(10, mean)) << "sent once";
}

// Presets 1 to 3 choose the accepted range, and 0 stops measuring while still counting as a valid
// start.
TEST(LudoMeasurement, PresetsReleaseAndStop)
{
    struct Case {
        int preset;
        int min, max;
    } cases[] = {{1, 0, 10}, {2, 3, 20}, {3, 10, 80}, {0, 0, 0}};
    for (const Case& c : cases) {
        ludo::Measurement m;
        ASSERT_TRUE(m.Start(c.preset));
        EXPECT_EQ(m.Mode(), c.preset);
        EXPECT_EQ(m.Min(), c.min);
        EXPECT_EQ(m.Max(), c.max);
        EXPECT_EQ(m.Running(), c.preset != 0);
    }
    ludo::Measurement m;
    ASSERT_TRUE(m.Start(3));
    int mean = 0;
    m.Offer(40, mean);
    m.Offer(40, mean);
    // Unknown presets return false and leave the mode and the samples untouched.
    EXPECT_FALSE(m.Start(4));
    EXPECT_FALSE(m.Start(-1));
    EXPECT_EQ(m.Mode(), 3) << "an unknown preset changes nothing";
    EXPECT_EQ(m.Count(), 2);
    // Restart clears the count but keeps the measurement running under its preset.
    m.Restart();
    EXPECT_EQ(m.Count(), 0) << "a release discards the samples";
    EXPECT_TRUE(m.Running());
    ASSERT_TRUE(m.Start(0));
    EXPECT_FALSE(m.Offer(40, mean));
    EXPECT_EQ(m.Count(), 0);
}

// HoldStep returns whether a report may move the pointer. It counts the reports of a run in count
// and sets done once one has been served.
TEST(LudoHold, TheFirstReportOfEachRunAfterAServedRunIsHeldBack)
{
    bool done = false;
    int count = 0;
    // Run 1: held once, then moves.
    EXPECT_FALSE(ludo::HoldStep(done, count));
    EXPECT_TRUE(ludo::HoldStep(done, count));
    EXPECT_TRUE(ludo::HoldStep(done, count));
    // Serving a report resets the count to zero.
    EXPECT_EQ(count, 0);
    // Another kind ended the run: the next run is held back once again.
    done = false;
    // Clearing done stands for the end of a run, so the next call holds back again.
    EXPECT_FALSE(ludo::HoldStep(done, count));
    EXPECT_TRUE(ludo::HoldStep(done, count));
    EXPECT_TRUE(done);
}

} // namespace
