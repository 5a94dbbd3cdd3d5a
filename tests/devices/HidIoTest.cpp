// Framed and raw I/O of CDeviceHid through hidapi-libusb and a virtual board.
#include "HidBoardFixture.h"

#include <cstring>
#include <vector>

using vusb::Bytes;

namespace {

// Bytes 0x10, 0x11, 0x12 and so on, each one distinct, so a payload that is shifted or cut short
// shows up in a comparison.
Bytes Sequence(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)(0x10 + i);
    return b;
}

} // namespace

class HidIo : public HidBoardFixture {};

// Read(buf, 8) drops the 2-byte report header. A report of 10 bytes or more copies its bytes 2 to
// 9 and returns 8; a 64-byte report, for instance, gives 0x12 to 0x19. A shorter report returns
// its own length and copies nothing, which the 0xAA fill makes visible.
TEST_F(HidIo, ReadTakesThePayloadAfterTheHeaderOrRefusesShortReports)
{
    m_dev = OpenReady(22);
    m_dev->m_nTimeout = 100;
    struct Case { size_t reportLength; int result; bool copied; };
    const Case cases[] = {
        {10, 8, true},    // header + exactly 8 bytes
        {9, 9, false},    // one byte short: the count, nothing copied
        {3, 3, false},
        {64, 8, true},    // longer report: still the 8 bytes after the header
    };
    for (const Case& c : cases) {
        Bytes report = Sequence(c.reportLength);
        m_board->QueueReport(report);
        unsigned char buf[8];
        std::memset(buf, 0xAA, sizeof(buf));
        EXPECT_EQ(c.result, m_dev->Read(buf, 8)) << c.reportLength;
        Bytes got(buf, buf + 8);
        Bytes expected = c.copied ? Bytes(report.begin() + 2, report.begin() + 10) : Bytes(8, 0xAA);
        EXPECT_EQ(expected, got) << c.reportLength;
    }
}

// A silent board makes both Read and ReadRaw return 0 once m_nTimeout (here 50 ms) runs out, which
// is distinct from the -1 of a refused call.
TEST_F(HidIo, ReadOfASilentBoardTimesOut)
{
    m_dev = OpenReady(22);
    m_dev->m_nTimeout = 50;
    unsigned char buf[8] = {0};
    EXPECT_EQ(0, m_dev->Read(buf, 8));
    unsigned char raw[64] = {0};
    EXPECT_EQ(0, m_dev->ReadRaw(raw, 64));
}

// ReadRaw keeps the header and returns the whole 64-byte report. The two values given to Down
// appear little-endian in bytes 3-4 and 5-6.
TEST_F(HidIo, ReadRawHandsBackTheWholeReport)
{
    m_dev = OpenReady(22);
    m_board->Down(0x1234, 0x0567);
    unsigned char raw[64];
    ASSERT_EQ(64, m_dev->ReadRaw(raw, 64));
    EXPECT_EQ(0x01, raw[0]);
    EXPECT_EQ(7, raw[1]);
    EXPECT_EQ(0x34, raw[3]);
    EXPECT_EQ(0x12, raw[4]);
    EXPECT_EQ(0x67, raw[5]);
    EXPECT_EQ(0x05, raw[6]);
}

// Write puts a header chosen by work type in front of the payload: 02 08 for work types 0, 1, 30,
// 31 and 32, 02 10 for 6 and 7, and a lone 00 for 22.
TEST_F(HidIo, WritePutsTheWorkTypesHeaderInFront)
{
    struct Case { int workType; Bytes header; };
    const Case cases[] = {
        {0, {0x02, 0x08}}, {1, {0x02, 0x08}}, {30, {0x02, 0x08}}, {31, {0x02, 0x08}},
        {32, {0x02, 0x08}}, {6, {0x02, 0x10}}, {7, {0x02, 0x10}},
        // Boards that use the raw operations keep header 0: a first byte 0
        // means "no report id" to hidapi, which leaves it off the wire.
        {22, {0x00}},
    };
    for (const Case& c : cases) {
        m_dev = OpenReady(c.workType);
        Bytes payload = Sequence(8);
        EXPECT_EQ(8, m_dev->Write(payload.data(), 8)) << c.workType;
        std::vector<Bytes> out = m_board->Outputs();
        ASSERT_EQ(1u, out.size()) << c.workType;
        Bytes expected = c.header;
        expected.insert(expected.end(), payload.begin(), payload.end());
        EXPECT_EQ(expected, out[0]) << c.workType;
        m_dev->Close();
    }
}

// For work type 0, a payload of 48 bytes goes out as 50 bytes with the header. Lengths of 49 and
// -1 return -1 and send nothing, which leaves the output count at one.
TEST_F(HidIo, WriteTakesAtMost48PayloadBytes)
{
    m_dev = OpenReady(0);
    Bytes payload = Sequence(49);
    EXPECT_EQ(48, m_dev->Write(payload.data(), 48));
    ASSERT_EQ(1u, m_board->Outputs().size());
    EXPECT_EQ(50u, m_board->Outputs()[0].size());
    EXPECT_EQ(-1, m_dev->Write(payload.data(), 49));
    EXPECT_EQ(-1, m_dev->Write(payload.data(), -1));
    EXPECT_EQ(1u, m_board->Outputs().size());
}

// WriteRaw and SendFeatureReport add no header and pass the buffer to the board byte for byte.
// Each prints its return value, and the capture checks both lines.
TEST_F(HidIo, RawWriteAndFeatureReportGoOutAsTheyAre)
{
    m_dev = OpenReady(22);
    Bytes start(64, 0);
    start[0] = 0x02;
    start[1] = 0x01;
    start[2] = 0x01;
    testing::internal::CaptureStdout();
    EXPECT_EQ(64, m_dev->WriteRaw(start.data(), 64));
    Bytes feature{0x03, 0xA1, 0xB2};
    EXPECT_EQ(3, m_dev->SendFeatureReport(feature.data(), 3));
    EXPECT_EQ("write ret=64\nsendfeature ret=3\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, m_board->Outputs().size());
    EXPECT_EQ(start, m_board->Outputs()[0]);
    ASSERT_EQ(1u, m_board->FeatureReports().size());
    EXPECT_EQ(feature, m_board->FeatureReports()[0]);
}

// Every I/O operation, run on a device that is not ready.
static void ExpectAllIoRefused(CDeviceHid& dev, vusb::VirtualBoard& board, const char* when)
{
    // The 0xAA fill proves that no refused read copied anything, and the board checks at the end
    // prove that nothing reached it.
    unsigned char buf[64];
    std::memset(buf, 0xAA, sizeof(buf));
    EXPECT_EQ(-1, dev.Read(buf, 8)) << when;
    EXPECT_EQ(-1, dev.ReadRaw(buf, 64)) << when;
    EXPECT_EQ(-1, dev.Write(buf, 8)) << when;
    EXPECT_EQ(-1, dev.WriteRaw(buf, 8)) << when;
    EXPECT_EQ(-1, dev.SendFeatureReport(buf, 8)) << when;
    EXPECT_EQ(-1, dev.SendStartCommand()) << when;
    EXPECT_EQ(Bytes(64, 0xAA), Bytes(buf, buf + 64)) << when;
    EXPECT_TRUE(board.Outputs().empty()) << when;
    EXPECT_TRUE(board.FeatureReports().empty()) << when;
}

// Refusal is checked in three states: never opened, opened but not initialised, and closed after
// Init. So I/O needs both Open and Init, and Close clears m_bReady. The report queued at the start
// stays unread throughout.
TEST_F(HidIo, IoBeforeInitAndAfterCloseIsRefused)
{
    m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
    m_dev = MakeDevice(*m_board, 0);
    m_board->QueueReport(Sequence(10));
    ExpectAllIoRefused(*m_dev, *m_board, "never opened");
    ASSERT_TRUE(m_dev->Open());
    ExpectAllIoRefused(*m_dev, *m_board, "opened, not initialised");
    ASSERT_TRUE(m_dev->Init());
    m_dev->Close();
    ExpectAllIoRefused(*m_dev, *m_board, "closed");
    EXPECT_FALSE(m_dev->m_bReady);
}

// A second Close prints nothing more and does no harm. The first one releases the board's claim
// and sets m_hDevice to null.
TEST_F(HidIo, CloseReleasesTheBoardAndPrintsOnce)
{
    m_dev = OpenReady(22);
    EXPECT_TRUE(m_board->IsClaimed());
    testing::internal::CaptureStdout();
    m_dev->Close();
    m_dev->Close();
    EXPECT_EQ("[Server]close hid successfully!\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(m_board->IsClaimed());
    EXPECT_EQ(nullptr, m_dev->m_hDevice);
}
